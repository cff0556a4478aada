// The "ListBox" class: a column of items with single, multiple or extended
// selection, sorted or in the order given, text with tab stops or drawn by
// the owner, scrolled by its window's vertical bar. The list of a combo
// box ("ComboLBox") is the same control answering to its combo box.
#include "platform/user/listbox.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/controls.h"
#include "platform/text.h"
#include "platform/user/scrollbar.h"
#include "platform/user/dialog.h"
#include "platform/user/control_state.h"
#include "platform/user/window_store.h"

namespace {

// Runs the list box control: its items, selection, scrolling, painting and input. ListBoxProc
// passes messages to the functions here, which find the window's ListState through StateOf, change
// it, and update the scroll bars and the picture where the change shows. Clicks, drags and most
// selecting keys meet in Choose, which applies the rules of the list's style and says whether the
// owner needs an LBN_SELCHANGE. When the state names a combo box, notifications go to that combo
// box and owner-draw messages to its parent. The state is filled at WM_CREATE and dropped at
// WM_NCDESTROY, after the remaining items have been reported as deleted.
struct Item {
    std::u16string text;
    // The item's value from LB_SETITEMDATA or, in an owner-drawn list without strings, the value
    // given when the item was added.
    ULONG_PTR data = 0;
    bool selected = false;
};

// The items, each held apart so that inserting into a long list moves
// pointers only (a combo box takes sixteen thousand items and more). The
// list owns the items its pointers name.
class ItemList {
public:
    ItemList() = default;
    // A copy would hold the same pointers, and both lists would delete the items.
    ItemList(const ItemList&) = delete;
    ItemList& operator=(const ItemList&) = delete;
    ~ItemList()
    {
        for (Item* item : items_) delete item;
    }
    size_t size() const { return items_.size(); }
    Item& operator[](size_t i) { return *items_[i]; }
    const Item& operator[](size_t i) const { return *items_[i]; }
    void insert(size_t at, Item item)
    {
        // The unique_ptr holds the item until the vector has its pointer: if the vector cannot
        // grow, the item is freed and the list stays as it was.
        auto owned = std::make_unique<Item>(std::move(item));
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), owned.get());
        owned.release();
    }
    void erase(size_t at)
    {
        delete items_[at];
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(at));
    }
    void reserve(size_t n) { items_.reserve(n); }
    size_t capacity() const { return items_.capacity(); }
    // Exchanges pointers without touching the items, which lets ResetContent empty a list in one
    // step.
    void swap(ItemList& other) { items_.swap(other.items_); }

private:
    std::vector<Item*> items_;
};

// The state of one list box. Item indices count from 0 and use -1 for none; code that inserts or
// removes items must adjust them, as Insert, DeleteString and ResetContent do.
struct ListState {
    ItemList items;
    // The first item shown, held between 0 and LastTop.
    int top = 0;
    int caret = -1;   // the item with the focus rectangle
    int anchor = -1;  // where a Shift range starts (extended selection)
    int current = -1; // the selected item of a single-selection list
    int itemHeight = 16;
    HFONT font = nullptr;
    std::vector<int> tabs; // pixels; empty: every 32 dialog units
    int extent = 0;        // the horizontal extent, in pixels
    int left = 0;          // how far the items are scrolled to the left
    bool focused = false;
    bool dragging = false;
    bool adjusting = false; // a size or scroll change of our own is under way
    // Taken from the creation style; UpdateScrollBars touches only a bar that was asked for then.
    bool wantsVertical = false;
    bool wantsHorizontal = false;
    HWND combo = nullptr; // the combo box this is the list of
    // While set, moving the pointer highlights and releasing the button chooses, instead of the
    // press choosing.
    bool dropped = false;
    LCID locale = LOCALE_USER_DEFAULT;
};

qvplatform::ControlState<ListState> g_lists;

ListState& StateOf(HWND list) { return g_lists.Of(list); }

LONG StyleOf(HWND list) { return GetWindowLongW(list, GWL_STYLE); }
bool IsMultiple(HWND list) { return (StyleOf(list) & LBS_MULTIPLESEL) != 0; }
bool IsExtended(HWND list) { return (StyleOf(list) & LBS_EXTENDEDSEL) != 0; }
bool HasMultipleSelection(HWND list) { return (StyleOf(list) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
bool IsOwnerDrawn(HWND list) { return (StyleOf(list) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
// Owner-drawn lists without LBS_HASSTRINGS keep a value per item in place of text.
bool HasStrings(HWND list) { return !IsOwnerDrawn(list) || (StyleOf(list) & LBS_HASSTRINGS); }
// The list of a combo box reports selection changes even without LBS_NOTIFY.
bool Notifies(HWND list) { return (StyleOf(list) & LBS_NOTIFY) || StateOf(list).combo; }

int Count(const ListState& s) { return static_cast<int>(s.items.size()); }
// The cast turns -1 into a huge number, so a negative index fails the same test as one past the
// end.
bool Valid(const ListState& s, WPARAM index) { return static_cast<size_t>(index) < s.items.size(); }

// The window that gets WM_COMMAND: the combo box itself for its list. OwnerOf differs, naming the
// combo box's parent for owner-draw messages.
HWND Owner(HWND list)
{
    const ListState& s = StateOf(list);
    return s.combo ? s.combo : GetParent(list);
}

void Notify(HWND list, WORD code)
{
    // Only these three codes depend on LBS_NOTIFY; others, such as focus changes, LBN_ERRSPACE and
    // kComboListChosen, are sent regardless.
    if (code == LBN_SELCHANGE || code == LBN_DBLCLK || code == LBN_SELCANCEL) {
        if (!Notifies(list)) return;
    }
    SendMessageW(Owner(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), code), reinterpret_cast<LPARAM>(list));
}

// What owner drawing and the owner's messages name: a combo box's list
// speaks as its combo box.
struct OwnerIds {
    HWND to;
    UINT type;
    UINT id;
    HWND item;
};

// Gives the receiver of the owner-draw messages and the type, id and window they carry, so the
// callers need not tell a list box from a combo box's list.
OwnerIds OwnerOf(HWND list)
{
    const ListState& s = StateOf(list);
    if (s.combo) return {GetParent(s.combo), ODT_COMBOBOX, static_cast<UINT>(GetDlgCtrlID(s.combo)), s.combo};
    return {GetParent(list), ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(list)), list};
}

RECT Client(HWND list)
{
    RECT r{};
    GetClientRect(list, &r);
    return r;
}

// Counts whole rows: 100 pixels with items of 16 give 6. The answer is at least 1, also for a
// window with no height.
int VisibleRows(HWND list)
{
    const ListState& s = StateOf(list);
    return std::max(1, static_cast<int>(Client(list).bottom) / std::max(1, s.itemHeight));
}

// The highest top that still fills the window: 20 items and 6 rows give 14, and 0 when everything
// fits.
int LastTop(HWND list)
{
    return std::max(0, Count(StateOf(list)) - VisibleRows(list));
}

void Redraw(HWND list)
{
    // With LBS_NOREDRAW nothing is invalidated; Redraws invalidates the whole list when drawing is
    // turned on again.
    if (!(StyleOf(list) & LBS_NOREDRAW)) InvalidateRect(list, nullptr, TRUE);
}

void UpdateScrollBars(HWND list)
{
    ListState& s = StateOf(list);
    // Setting a bar can show or hide it, which resizes the client area and brings WM_SIZE back
    // here; the flag ends that circle.
    if (s.adjusting) return;
    s.adjusting = true;
    // Asks for a disabled bar rather than a hidden one when there is nothing to scroll.
    const UINT keep = (StyleOf(list) & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0u;
    if (s.wantsVertical) {
        // With a page of 6 and a range up to 19, the highest position a bar reaches is 19 - 6 + 1
        // = 14, the same as LastTop for 20 items.
        SCROLLINFO v{sizeof v, SIF_RANGE | SIF_PAGE | SIF_POS | keep, 0, std::max(0, Count(s) - 1),
                     static_cast<UINT>(VisibleRows(list)), s.top, 0};
        SetScrollInfo(list, SB_VERT, &v, TRUE);
    }
    if (s.wantsHorizontal) {
        const int width = Client(list).right;
        SCROLLINFO h{sizeof h, SIF_RANGE | SIF_PAGE | SIF_POS | keep, 0, std::max(0, s.extent - 1),
                     static_cast<UINT>(std::max(0, width)), s.left, 0};
        SetScrollInfo(list, SB_HORZ, &h, TRUE);
    }
    s.adjusting = false;
}

void SetTop(HWND list, int top)
{
    ListState& s = StateOf(list);
    // The clamp lets callers pass a target outside the list, such as top - 1 at the very top.
    top = std::clamp(top, 0, LastTop(list));
    if (top == s.top) return;
    s.top = top;
    UpdateScrollBars(list);
    Redraw(list);
}

// Scrolls no further than needed: with 6 rows and top 0, item 10 becomes the last row by setting
// top to 10 - 6 + 1 = 5.
void EnsureVisible(HWND list, int index)
{
    const ListState& s = StateOf(list);
    if (index < 0) return;
    if (index < s.top) SetTop(list, index);
    else if (index >= s.top + VisibleRows(list)) SetTop(list, index - VisibleRows(list) + 1);
}

// Moves the focus rectangle alone; the selection is left to the caller.
void SetCaret(HWND list, int index)
{
    ListState& s = StateOf(list);
    if (s.caret == index) return;
    s.caret = index;
    Redraw(list);
}

// ---- Items

int CompareItems(HWND list, bool strings, const Item& a, const Item& b, int indexOfB)
{
    if (strings) {
        const int r = CompareStringW(StateOf(list).locale, NORM_IGNORECASE, a.text.c_str(), -1, b.text.c_str(), -1);
        // CompareStringW answers 1, 2 or 3; taking away CSTR_EQUAL (2) gives -1, 0 or 1, the form
        // SortedPosition expects.
        return r - CSTR_EQUAL;
    }
    const OwnerIds o = OwnerOf(list);
    // Without strings only the owner can order the values. The new item has no place in the list
    // yet, so its index goes out as -1.
    COMPAREITEMSTRUCT c{o.type, o.id, o.item, static_cast<UINT>(-1), a.data, static_cast<UINT>(indexOfB), b.data,
                        StateOf(list).locale};
    return static_cast<int>(SendMessageW(o.to, WM_COMPAREITEM, o.id, reinterpret_cast<LPARAM>(&c)));
}

// A sorted list puts a new item after those that compare equal to it.
int SortedPosition(HWND list, const Item& item)
{
    const ListState& s = StateOf(list);
    const bool strings = HasStrings(list);
    int low = 0, high = Count(s);
    // Items before low are not greater than the new one, and items from high on are. Adding b to
    // a, b, b, c looks at index 2 (equal, low becomes 3), then at index 3 (greater, high becomes
    // 3), and so lands after both.
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (CompareItems(list, strings, item, s.items[static_cast<size_t>(mid)], mid) < 0) high = mid;
        else low = mid + 1;
    }
    return low;
}

Item ItemFrom(HWND list, LPARAM lParam)
{
    Item item;
    if (HasStrings(list)) {
        const auto* text = reinterpret_cast<LPCWSTR>(lParam);
        // A null text gives an item with empty text rather than an error.
        if (text) item.text = text;
    } else {
        item.data = static_cast<ULONG_PTR>(lParam);
    }
    return item;
}

void ShiftIndex(int& index, int at, int by)
{
    // An item at the insertion point moves up as well. An index of -1 stays, because at is not
    // negative.
    if (index >= at) index += by;
}

LRESULT Insert(HWND list, int at, LPARAM lParam, bool sorted)
{
    ListState& s = StateOf(list);
    // Covers copying the text as well as growing the list. The indices are shifted only
    // afterwards, so a failure leaves them matching the unchanged items.
    try {
        Item item = ItemFrom(list, lParam);
        // In a sorted list the place found here replaces the one the caller passed.
        if (sorted) at = SortedPosition(list, item);
        s.items.insert(static_cast<size_t>(at), std::move(item));
    } catch (const std::bad_alloc&) {
        Notify(list, static_cast<WORD>(LBN_ERRSPACE));
        return LB_ERRSPACE;
    }
    ShiftIndex(s.current, at, 1);
    ShiftIndex(s.caret, at, 1);
    ShiftIndex(s.anchor, at, 1);
    UpdateScrollBars(list);
    Redraw(list);
    return at;
}

LRESULT AddString(HWND list, LPARAM lParam)
{
    const bool sorted = (StyleOf(list) & LBS_SORT) != 0;
    return Insert(list, Count(StateOf(list)), lParam, sorted);
}

LRESULT InsertString(HWND list, WPARAM index, LPARAM lParam)
{
    const ListState& s = StateOf(list);
    // -1 appends. The place is taken as given even in a list with LBS_SORT, since InsertString
    // asks for no sorting.
    const int at = static_cast<int>(index) == -1 ? Count(s) : static_cast<int>(index);
    if (at < 0 || at > Count(s)) return LB_ERR;
    return Insert(list, at, lParam, false);
}

// The owner hears of each item that goes away, when it is drawn by the
// owner or carries a value.
void TellDeleted(HWND list, int index, const Item& item)
{
    if (!IsOwnerDrawn(list) && !item.data) return;
    const OwnerIds o = OwnerOf(list);
    DELETEITEMSTRUCT d{o.type, o.id, static_cast<UINT>(index), o.item, item.data};
    SendMessageW(o.to, WM_DELETEITEM, o.id, reinterpret_cast<LPARAM>(&d));
}

void DropIndex(int& index, int removed)
{
    // With item 3 removed, an index of 3 becomes -1, 5 becomes 4 and 2 stays.
    if (index == removed) index = -1;
    else if (index > removed) --index;
}

LRESULT DeleteString(HWND list, WPARAM index)
{
    ListState& s = StateOf(list);
    if (!Valid(s, index)) return LB_ERR;
    const int at = static_cast<int>(index);
    // Copied because the owner is told after the item has left the list and still needs its value.
    const Item gone = s.items[static_cast<size_t>(at)];
    s.items.erase(static_cast<size_t>(at));
    DropIndex(s.current, at);
    DropIndex(s.anchor, at);
    if (s.caret >= Count(s)) s.caret = Count(s) - 1;
    // With fewer items the old top could leave empty rows below the last one.
    s.top = std::clamp(s.top, 0, LastTop(list));
    TellDeleted(list, at, gone);
    UpdateScrollBars(list);
    Redraw(list);
    return Count(StateOf(list));
}

LRESULT ResetContent(HWND list)
{
    ListState& s = StateOf(list);
    // The items are taken out first, so an owner that queries the list while handling
    // WM_DELETEITEM finds it empty. They are freed when this local goes out of scope.
    ItemList gone;
    gone.swap(s.items);
    s.top = 0;
    s.caret = s.anchor = s.current = -1;
    for (size_t i = 0; i < gone.size(); ++i) TellDeleted(list, static_cast<int>(i), gone[i]);
    UpdateScrollBars(list);
    Redraw(list);
    return LB_OKAY;
}

LRESULT GetText(HWND list, WPARAM index, LPARAM buffer)
{
    const ListState& s = StateOf(list);
    // No buffer size is passed: the caller must provide the length given by GetTextLength plus one
    // unit for the closing zero.
    if (!Valid(s, index) || !buffer) return LB_ERR;
    const Item& item = s.items[index];
    // A list without strings hands out the item's value in place of text, and GetTextLength
    // answers that value's size in bytes.
    if (!HasStrings(list)) {
        *reinterpret_cast<ULONG_PTR*>(buffer) = item.data;
        return sizeof(ULONG_PTR);
    }
    auto* out = reinterpret_cast<WCHAR*>(buffer);
    std::copy(item.text.begin(), item.text.end(), out);
    out[item.text.size()] = 0;
    return static_cast<LRESULT>(item.text.size());
}

LRESULT GetTextLength(HWND list, WPARAM index)
{
    const ListState& s = StateOf(list);
    if (!Valid(s, index)) return LB_ERR;
    return HasStrings(list) ? static_cast<LRESULT>(s.items[index].text.size()) : static_cast<LRESULT>(sizeof(ULONG_PTR));
}

// Searches start after `start` (-1: from the first item) and wrap around;
// text compares without regard to case, by prefix unless `exact`.
LRESULT Find(HWND list, WPARAM start, LPARAM lParam, bool exact)
{
    const ListState& s = StateOf(list);
    const int n = Count(s);
    if (n == 0) return LB_ERR;
    int from = static_cast<int>(start);
    // A start outside the list counts as -1, so the search begins with the first item.
    if (from < -1 || from >= n) from = -1;
    const bool strings = HasStrings(list);
    const auto* text = reinterpret_cast<LPCWSTR>(lParam);
    if (strings && !text) return LB_ERR;
    const std::u16string wanted = strings ? std::u16string(text) : std::u16string();
    const int length = static_cast<int>(wanted.size());
    for (int k = 1; k <= n; ++k) {
        // With 5 items and start 3 the order is 4, 0, 1, 2, 3: the start item comes last, so it is
        // found again if it is the only match.
        const int i = (from + k) % n;
        const Item& item = s.items[static_cast<size_t>(i)];
        if (!strings) {
            // Values are compared for equality whether or not exact was asked for.
            if (item.data == static_cast<ULONG_PTR>(lParam)) return i;
            continue;
        }
        if (exact) {
            if (item.text.size() == wanted.size() &&
                CompareStringW(s.locale, NORM_IGNORECASE, item.text.c_str(), -1, wanted.c_str(), -1) == CSTR_EQUAL)
                return i;
        } else if (static_cast<int>(item.text.size()) >= length &&
                   CompareStringW(s.locale, NORM_IGNORECASE, item.text.c_str(), length, wanted.c_str(), length) == CSTR_EQUAL) {
            return i;
        }
    }
    return LB_ERR;
}

// ---- Selection

void SelectSingle(HWND list, int index)
{
    ListState& s = StateOf(list);
    // Only the item in current is cleared, so a single-selection list must change its selection
    // through this function to keep both in step.
    if (s.current >= 0 && Valid(s, static_cast<WPARAM>(s.current))) s.items[static_cast<size_t>(s.current)].selected = false;
    // The index must be -1 or valid; callers check it first.
    s.current = index;
    if (index >= 0) s.items[static_cast<size_t>(index)].selected = true;
    s.caret = index;
    Redraw(list);
}

LRESULT SetCurSel(HWND list, WPARAM index)
{
    ListState& s = StateOf(list);
    if (HasMultipleSelection(list)) return LB_ERR;
    const int i = static_cast<int>(index);
    if (i < -1 || i >= Count(s)) {
        // An index outside the list clears the selection too and does not leave the old one
        // standing.
        SelectSingle(list, -1);
        return LB_ERR;
    }
    SelectSingle(list, i);
    EnsureVisible(list, i);
    // Clearing with -1 succeeds but still answers LB_ERR, as the Windows list box does.
    return i == -1 ? LB_ERR : i;
}

LRESULT GetCurSel(HWND list)
{
    const ListState& s = StateOf(list);
    // Lists with several selected items have no single current one, so the caret item is answered,
    // or 0 when there is no caret.
    if (HasMultipleSelection(list)) return Count(s) ? std::max(0, s.caret) : LB_ERR;
    // With nothing selected current is -1, which is also the value of LB_ERR.
    return s.current;
}

void SetRange(HWND list, int first, int last, bool select)
{
    ListState& s = StateOf(list);
    if (Count(s) == 0) return;
    // Both ends are cut to the list, and a range whose first lies beyond its last changes nothing.
    // Caret and anchor stay where they are.
    first = std::max(0, first);
    last = std::min(Count(s) - 1, last);
    for (int i = first; i <= last; ++i) s.items[static_cast<size_t>(i)].selected = select;
    Redraw(list);
}

LRESULT SetSel(HWND list, WPARAM select, LPARAM index)
{
    ListState& s = StateOf(list);
    if (!HasMultipleSelection(list)) return LB_ERR;
    const int i = static_cast<int>(index);
    // Index -1 stands for all items and leaves caret and anchor alone.
    if (i == -1) {
        SetRange(list, 0, Count(s) - 1, select != 0);
        return LB_OKAY;
    }
    if (i < 0 || i >= Count(s)) return LB_ERR;
    s.items[static_cast<size_t>(i)].selected = select != 0;
    // The anchor moves too, so a later Shift click extends from this item.
    s.caret = s.anchor = i;
    Redraw(list);
    return LB_OKAY;
}

LRESULT GetSel(HWND list, WPARAM index)
{
    const ListState& s = StateOf(list);
    if (!Valid(s, index)) return LB_ERR;
    return s.items[index].selected ? 1 : 0;
}

LRESULT GetSelCount(HWND list)
{
    if (!HasMultipleSelection(list)) return LB_ERR;
    const ListState& s = StateOf(list);
    LRESULT n = 0;
    for (size_t i = 0; i < s.items.size(); ++i) n += s.items[i].selected ? 1 : 0;
    return n;
}

LRESULT GetSelItems(HWND list, WPARAM capacity, LPARAM buffer)
{
    if (!HasMultipleSelection(list)) return LB_ERR;
    const ListState& s = StateOf(list);
    auto* out = reinterpret_cast<int*>(buffer);
    if (!out) return LB_ERR;
    LRESULT n = 0;
    // Stops when the caller's array is full; the answer is the number of indices written, in
    // rising order.
    for (int i = 0; i < Count(s) && static_cast<WPARAM>(n) < capacity; ++i) {
        if (s.items[static_cast<size_t>(i)].selected) out[n++] = i;
    }
    return n;
}

LRESULT SelItemRange(HWND list, WPARAM select, LPARAM range)
{
    if (!HasMultipleSelection(list)) return LB_ERR;
    // Both ends travel in one LPARAM, 16 bits each, so items above 65535 need LB_SELITEMRANGEEX,
    // which passes whole integers.
    SetRange(list, LOWORD(range), HIWORD(range), select != 0);
    return LB_OKAY;
}

// The range is selected when first <= last, else cleared from last to first.
LRESULT SelItemRangeEx(HWND list, WPARAM first, LPARAM last)
{
    if (!HasMultipleSelection(list)) return LB_ERR;
    const int a = static_cast<int>(first), b = static_cast<int>(last);
    if (a <= b) SetRange(list, a, b, true);
    else SetRange(list, b, a, false);
    return LB_OKAY;
}

LRESULT SelectString(HWND list, WPARAM start, LPARAM text)
{
    // Matches by prefix without regard to case and starts after the given item.
    const LRESULT found = Find(list, start, text, false);
    if (found == LB_ERR) return LB_ERR;
    if (HasMultipleSelection(list)) {
        // Adds the item to what is already selected, while the single-selection branch replaces
        // the selection.
        SetSel(list, TRUE, found);
        EnsureVisible(list, static_cast<int>(found));
    } else {
        SetCurSel(list, static_cast<WPARAM>(found));
    }
    return found;
}

// Selects only the items from a to b (either order).
void SelectOnlyRange(HWND list, int a, int b)
{
    ListState& s = StateOf(list);
    for (size_t i = 0; i < s.items.size(); ++i) s.items[i].selected = false;
    SetRange(list, std::min(a, b), std::max(a, b), true);
}

// A snapshot that lets Choose compare the selection before and after.
std::vector<bool> SelectionOf(const ListState& s)
{
    std::vector<bool> out(s.items.size());
    for (size_t i = 0; i < s.items.size(); ++i) out[i] = s.items[i].selected;
    return out;
}

// What a click or a key does to the selection, by kind of list. Answers
// whether the selection changed.
bool Choose(HWND list, int index, bool shift, bool control, bool toggle)
{
    ListState& s = StateOf(list);
    if (index < 0 || index >= Count(s)) return false;
    // Taken before anything changes: a click on the item that is already the only one selected
    // answers false, and no LBN_SELCHANGE follows.
    const std::vector<bool> before = SelectionOf(s);
    const int oldCurrent = s.current;
    if (IsMultiple(list)) {
        // Without toggle a multiple-selection list only moves its anchor and caret.
        if (toggle) s.items[static_cast<size_t>(index)].selected = !s.items[static_cast<size_t>(index)].selected;
        s.anchor = index;
    } else if (IsExtended(list)) {
        if (shift && s.anchor >= 0) {
            // Ctrl+Shift gives the range the state of the anchor item and leaves the rest alone.
            // Shift alone replaces the whole selection; the anchor stays put in both cases, so the
            // range can grow and shrink around it.
            if (control) SetRange(list, std::min(s.anchor, index), std::max(s.anchor, index), s.items[static_cast<size_t>(s.anchor)].selected);
            else SelectOnlyRange(list, s.anchor, index);
        } else if (control) {
            // Ctrl without Shift flips one item and starts a new range there, keeping the others.
            if (toggle) s.items[static_cast<size_t>(index)].selected = !s.items[static_cast<size_t>(index)].selected;
            s.anchor = index;
        } else {
            SelectOnlyRange(list, index, index);
            s.anchor = index;
        }
    } else {
        SelectSingle(list, index);
    }
    s.caret = index;
    EnsureVisible(list, index);
    Redraw(list);
    return SelectionOf(s) != before || s.current != oldCurrent;
}

// ---- Geometry and fonts

int ItemAtY(HWND list, int y)
{
    const ListState& s = StateOf(list);
    // Tested first because division rounds toward zero: y = -5 would otherwise fall on the first
    // row.
    if (y < 0) return -1;
    // With top 3 and items of 16, y = 40 lies in row 2 and gives item 5.
    const int i = s.top + y / std::max(1, s.itemHeight);
    return i < Count(s) ? i : -1;
}

RECT ItemRect(HWND list, int index)
{
    const ListState& s = StateOf(list);
    const RECT c = Client(list);
    // Items above top get a negative y, so the rectangle may lie outside the window.
    const int y = (index - s.top) * s.itemHeight;
    return RECT{0, y, c.right, y + s.itemHeight};
}

HFONT FontOf(HWND list)
{
    const ListState& s = StateOf(list);
    return s.font ? s.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

int FontHeight(HWND list)
{
    HDC dc = GetDC(list);
    if (!dc) return 16;
    HGDIOBJ old = SelectObject(dc, FontOf(list));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // The old font goes back before the DC is released, so the list's font is not left selected in
    // it.
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    return std::max(1, static_cast<int>(metrics.tmHeight));
}

// An owner-drawn list asks its owner once for the height of its items.
void MeasureItems(HWND list)
{
    ListState& s = StateOf(list);
    // The font height is what the owner finds in the structure, and it remains if the owner leaves
    // it alone or sets 0.
    s.itemHeight = FontHeight(list);
    if (!IsOwnerDrawn(list)) return;
    const OwnerIds o = OwnerOf(list);
    // One question, for item 0, settles the height of all rows; the geometry here works with a
    // single item height.
    MEASUREITEMSTRUCT m{o.type, o.id, 0, static_cast<UINT>(Client(list).right), static_cast<UINT>(s.itemHeight), 0};
    SendMessageW(o.to, WM_MEASUREITEM, o.id, reinterpret_cast<LPARAM>(&m));
    if (m.itemHeight > 0) s.itemHeight = static_cast<int>(m.itemHeight);
}

// Unless told otherwise, a list box shows whole items only: its height is
// cut down to a multiple of the item height.
void FitIntegralHeight(HWND list)
{
    ListState& s = StateOf(list);
    // A combo box's list keeps the height it is given. The adjusting test stops the resize below
    // from starting another one.
    if ((StyleOf(list) & LBS_NOINTEGRALHEIGHT) || s.combo || s.adjusting) return;
    const int client = Client(list).bottom;
    // A client height of 100 with items of 16 leaves 4, so the window is made 4 pixels shorter and
    // shows 6 whole rows.
    const int extra = client % std::max(1, s.itemHeight);
    // A window no taller than one item is left as it is, since cutting it down would leave no row.
    if (client <= s.itemHeight || extra == 0) return;
    RECT w;
    GetWindowRect(list, &w);
    s.adjusting = true;
    SetWindowPos(list, nullptr, 0, 0, w.right - w.left, w.bottom - w.top - extra,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    s.adjusting = false;
}

void Relayout(HWND list)
{
    // The height comes first, because LastTop and the page of the scroll bar follow from the rows
    // it leaves.
    FitIntegralHeight(list);
    ListState& s = StateOf(list);
    s.top = std::clamp(s.top, 0, LastTop(list));
    UpdateScrollBars(list);
    Redraw(list);
}

// Tab stops are given in dialog units of the list's font: quarters of its
// average character width.
LRESULT SetTabStops(HWND list, WPARAM count, LPARAM stops)
{
    ListState& s = StateOf(list);
    if (!(StyleOf(list) & LBS_USETABSTOPS)) return FALSE;
    const int quarter = static_cast<int>(qvplatform::DialogUnitsOfFont(FontOf(list)).cx);
    s.tabs.clear();
    const auto* units = reinterpret_cast<const int*>(stops);
    if (count > 0 && !units) return FALSE;
    if (count > 1024) return FALSE;
    // With an average character width of 6, a stop at 32 units lies at 32 * 6 / 4 = 48 pixels.
    for (WPARAM i = 0; i < count; ++i) s.tabs.push_back(MulDiv(units[i], quarter, 4));
    Redraw(list);
    return TRUE;
}

// The next tab stop after x: the stops given (one stop repeats), then
// every 32 dialog units.
int NextTabStop(HWND list, int x)
{
    const ListState& s = StateOf(list);
    // This spacing also applies beyond the last of several given stops.
    int every = MulDiv(32, static_cast<int>(qvplatform::DialogUnitsOfFont(FontOf(list)).cx), 4);
    if (s.tabs.size() == 1 && s.tabs[0] > 0) every = s.tabs[0];
    else if (s.tabs.size() > 1) {
        for (int stop : s.tabs)
            if (stop > x) return stop;
    }
    // Keeps the division below from meeting a zero.
    every = std::max(1, every);
    // Lies strictly after x: with a spacing of 50, x = 60 gives 100, and x = 50 gives 100 too.
    return (x / every + 1) * every;
}

// ---- Painting

void DrawItemText(HWND list, HDC dc, const RECT& r, const std::u16string& text)
{
    const bool tabs = (StyleOf(list) & LBS_USETABSTOPS) != 0;
    // Tab stops are measured from this point and not from the window's edge, so scrolling sideways
    // does not move the columns.
    const int origin = r.left + 2;
    int x = origin;
    size_t from = 0;
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const int y = r.top + (r.bottom - r.top - static_cast<int>(metrics.tmHeight)) / 2;
    while (from <= text.size()) {
        const size_t tab = tabs ? text.find(u'\t', from) : std::u16string::npos;
        const size_t end = tab == std::u16string::npos ? text.size() : tab;
        // Empty pieces are not drawn, but two tabs in a row still move x on twice.
        if (end > from) {
            ExtTextOutW(dc, x, y, ETO_CLIPPED, &r, text.c_str() + from, static_cast<UINT>(end - from), nullptr);
            SIZE size{};
            GetTextExtentPoint32W(dc, text.c_str() + from, static_cast<int>(end - from), &size);
            x += size.cx;
        }
        if (tab == std::u16string::npos) break;
        x = origin + NextTabStop(list, x - origin);
        from = tab + 1;
    }
}

void PaintItem(HWND list, HDC dc, int index, HBRUSH background)
{
    const ListState& s = StateOf(list);
    const Item& item = s.items[static_cast<size_t>(index)];
    RECT r = ItemRect(list, index);
    r.left -= s.left;
    // The rectangle spans the whole scrolled width: a client width of 100, an extent of 300 and
    // left 50 give -50 to 250, so the highlight does not end partway.
    r.right = std::max<LONG>(r.right, s.extent) - s.left;
    const bool enabled = IsWindowEnabled(list) != FALSE;
    // The list of a combo box shows no focus rectangle, even for its caret item.
    const bool hasFocus = s.focused && index == s.caret && !s.combo;
    if (IsOwnerDrawn(list)) {
        const OwnerIds o = OwnerOf(list);
        DRAWITEMSTRUCT d{};
        d.CtlType = o.type;
        d.CtlID = o.id;
        d.itemID = static_cast<UINT>(index);
        d.itemAction = ODA_DRAWENTIRE;
        d.itemState = (item.selected ? ODS_SELECTED : 0u) | (hasFocus ? ODS_FOCUS : 0u) | (enabled ? 0u : ODS_DISABLED);
        d.hwndItem = o.item;
        d.hDC = dc;
        d.rcItem = r;
        d.itemData = item.data;
        SendMessageW(o.to, WM_DRAWITEM, o.id, reinterpret_cast<LPARAM>(&d));
        // The owner draws the whole item, background and focus included, so nothing below may
        // paint over it.
        return;
    }
    const COLORREF oldText = GetTextColor(dc);
    if (item.selected) {
        FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
        FillRect(dc, &r, background);
        if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    }
    DrawItemText(list, dc, r, item.text);
    // The DC is shared by all the rows of one painting, so a colour left here would carry over to
    // the next item.
    SetTextColor(dc, oldText);
    if (hasFocus) DrawFocusRect(dc, &r);
}

LRESULT Paint(HWND list)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(list, &ps);
    if (!dc) return 0;
    const ListState& s = StateOf(list);
    const RECT client = Client(list);
    HGDIOBJ oldFont = SelectObject(dc, FontOf(list));
    SetBkMode(dc, TRANSPARENT);
    // Set before the owner is asked, so that a text colour it puts on the DC in answer to
    // WM_CTLCOLORLISTBOX stays.
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    const OwnerIds o = OwnerOf(list);
    HBRUSH background = reinterpret_cast<HBRUSH>(SendMessageW(o.to, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc),
                                                              reinterpret_cast<LPARAM>(list)));
    if (!background) background = GetSysColorBrush(COLOR_WINDOW);
    // One row more than the whole ones, for an item partly visible at the bottom.
    const int last = std::min(Count(s), s.top + VisibleRows(list) + 1);
    for (int i = s.top; i < last; ++i) PaintItem(list, dc, i, background);
    // WM_ERASEBKGND is answered without erasing, so the part below the last item has to be filled
    // here.
    RECT rest{0, (last - s.top) * s.itemHeight, client.right, client.bottom};
    if (rest.top < rest.bottom) FillRect(dc, &rest, background);
    if (s.focused && Count(s) == 0 && !s.combo) {
        // An empty list with the focus still shows it, on the place of a first item.
        RECT first{0, 0, client.right, s.itemHeight};
        DrawFocusRect(dc, &first);
    }
    SelectObject(dc, oldFont);
    EndPaint(list, &ps);
    return 0;
}

// ---- Mouse

bool Shift() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }
// GetKeyState sets the high bit while a key is down.
bool Control() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

// The coordinates are signed: with the mouse captured they can lie left of the window or above it.
POINT PointOf(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

bool Inside(HWND list, POINT p)
{
    const RECT c = Client(list);
    return p.x >= 0 && p.y >= 0 && p.x < c.right && p.y < c.bottom;
}

// A dropped combo list: a press outside it (the capture brings every press
// here) closes it; a press on its own scroll bar scrolls it.
bool DroppedPress(HWND list, LPARAM lParam)
{
    const POINT p = PointOf(lParam);
    if (Inside(list, p)) return false;
    POINT screen = p;
    ClientToScreen(list, &screen);
    // Under capture a press on the scroll bar arrives as a client message. The hit test, in screen
    // coordinates, finds the bar, and the press is passed on as the non-client message it would
    // have been.
    const LRESULT hit = SendMessageW(list, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    if (hit == HTVSCROLL || hit == HTHSCROLL) {
        SendMessageW(list, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y));
        return true;
    }
    Notify(list, LBN_SELCANCEL);
    return true;
}

LRESULT MouseDown(HWND list, LPARAM lParam, bool doubleClick)
{
    ListState& s = StateOf(list);
    if (s.dropped) {
        // The pointer only highlights in a dropped list; the release chooses.
        if (DroppedPress(list, lParam)) return 0;
        const int index = ItemAtY(list, PointOf(lParam).y);
        if (index >= 0) SelectSingle(list, index);
        return 0;
    }
    // The list of a combo box does not take the focus on a click.
    if (!s.combo && GetFocus() != list) SetFocus(list);
    // Changing the focus runs other handlers, which may have destroyed the list.
    if (!IsWindow(list)) return 0;
    const int index = ItemAtY(list, PointOf(lParam).y);
    s.dragging = true;
    // The capture keeps moves coming when the pointer leaves the list, which MouseMove needs for
    // scrolling.
    if (GetCapture() != list) SetCapture(list);
    if (index >= 0 && Choose(list, index, Shift(), Control(), true)) Notify(list, LBN_SELCHANGE);
    // The handler of LBN_SELCHANGE may have destroyed the window, so it is checked before the
    // second notification.
    if (doubleClick && index >= 0 && IsWindow(list)) Notify(list, LBN_DBLCLK);
    return 0;
}

LRESULT MouseMove(HWND list, LPARAM lParam)
{
    ListState& s = StateOf(list);
    if (!s.dragging && !s.dropped) return 0;
    const POINT p = PointOf(lParam);
    if (s.dropped) {
        // The item under the pointer of a dropped list is its current one.
        const int index = Inside(list, p) ? ItemAtY(list, p.y) : -1;
        // Moves within the same item change nothing and cause no redraw.
        if (index >= 0 && index != s.current) SelectSingle(list, index);
        return 0;
    }
    int y = p.y;
    if (y < 0) {
        // Each move above or below the list scrolls one row, and y is then set to the edge so that
        // the row there is chosen.
        SetTop(list, s.top - 1);
        y = 0;
    } else if (y >= Client(list).bottom) {
        SetTop(list, s.top + 1);
        y = Client(list).bottom - 1;
    }
    const int index = ItemAtY(list, y);
    // The caret holds the item reached last, so a drag acts once for each item it enters.
    if (index < 0 || index == s.caret) return 0;
    if (IsMultiple(list)) {
        SetCaret(list, index);
        return 0;
    }
    if (IsExtended(list)) {
        // Shift is passed as held, so a plain drag extends the range from the anchor set by the
        // press.
        if (Choose(list, index, true, Control(), false)) Notify(list, LBN_SELCHANGE);
        return 0;
    }
    if (Choose(list, index, false, false, false)) Notify(list, LBN_SELCHANGE);
    return 0;
}

LRESULT MouseUp(HWND list, LPARAM lParam)
{
    ListState& s = StateOf(list);
    if (s.dropped) {
        // A release over an item chooses it (the press may have been on the
        // combo box); the combo box closes the list.
        if (Inside(list, PointOf(lParam)) && ItemAtY(list, PointOf(lParam).y) >= 0) Notify(list, qvplatform::kComboListChosen);
        return 0;
    }
    if (!s.dragging) return 0;
    s.dragging = false;
    // Released only if this list still holds the capture, which another window may have taken.
    if (GetCapture() == list) ReleaseCapture();
    return 0;
}

LRESULT Wheel(HWND list, WPARAM wParam)
{
    const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
    // One notch of 120 moves three rows; a positive delta scrolls toward the start.
    SetTop(list, StateOf(list).top - delta / WHEEL_DELTA * 3);
    return 0;
}

LRESULT Scrolled(HWND list, WPARAM wParam)
{
    const ListState& s = StateOf(list);
    // A page is one row less than the window shows, so one row stays in sight as a guide.
    SetTop(list, qvplatform::ScrollTarget(list, SB_VERT, wParam, s.top, 1, std::max(1, VisibleRows(list) - 1), Count(s)));
    return 0;
}

void SetLeft(HWND list, int left)
{
    ListState& s = StateOf(list);
    // An extent of 300 in a width of 100 allows at most 200; a list that fits stays at 0.
    left = std::clamp(left, 0, std::max(0, s.extent - static_cast<int>(Client(list).right)));
    if (left == s.left) return;
    s.left = left;
    UpdateScrollBars(list);
    Redraw(list);
}

LRESULT ScrolledSideways(HWND list, WPARAM wParam)
{
    const ListState& s = StateOf(list);
    // A sideways line is one average character width, since items have no columns to step by.
    const int line = std::max(1, static_cast<int>(qvplatform::DialogUnitsOfFont(FontOf(list)).cx));
    const int page = std::max(1, static_cast<int>(Client(list).right));
    SetLeft(list, qvplatform::ScrollTarget(list, SB_HORZ, wParam, s.left, line, page, s.extent));
    return 0;
}

// ---- Keyboard

int KeyTarget(HWND list, WPARAM key)
{
    const ListState& s = StateOf(list);
    const int n = Count(s);
    // Without a caret, most keys count from the first item.
    const int at = std::max(0, s.caret);
    const int page = std::max(1, VisibleRows(list) - 1);
    switch (key) {
    case VK_UP:
    case VK_LEFT: return std::max(0, at - 1);
    case VK_DOWN:
    case VK_RIGHT: return s.caret < 0 ? 0 : std::min(n - 1, at + 1);
    case VK_PRIOR: return std::max(0, at - page);
    case VK_NEXT: return std::min(n - 1, at + page);
    case VK_HOME: return 0;
    case VK_END: return n - 1;
    // A negative answer marks a key that moves nothing, and KeyMove ignores it.
    default: return -2;
    }
}

// Moves to an item from the keyboard: a single-selection list selects it,
// an extended one selects it (or the range from the anchor with Shift, or
// only moves the caret with Ctrl), a multiple one moves the caret.
void KeyMove(HWND list, int index)
{
    if (index < 0) return;
    bool changed = false;
    if (IsMultiple(list)) {
        SetCaret(list, index);
        EnsureVisible(list, index);
    } else if (IsExtended(list) && Control() && !Shift()) {
        SetCaret(list, index);
        EnsureVisible(list, index);
    } else {
        changed = Choose(list, index, Shift(), Control(), false);
    }
    if (changed) Notify(list, LBN_SELCHANGE);
}

// LBS_WANTKEYBOARDINPUT lets the owner handle keys first: -2 means it did,
// -1 asks for the default, an index asks for the default from that item.
bool AskOwner(HWND list, UINT message, WORD key)
{
    if (!(StyleOf(list) & LBS_WANTKEYBOARDINPUT) || StateOf(list).combo) return false;
    // The low word carries the key or character and the high word the caret item, with 0 for no
    // caret.
    const LRESULT answer = SendMessageW(GetParent(list), message, MAKEWPARAM(key, static_cast<WORD>(std::max(0, StateOf(list).caret))),
                                        reinterpret_cast<LPARAM>(list));
    // The owner destroyed the list while answering; true makes the caller stop before it touches
    // the state.
    if (!IsWindow(list)) return true;
    if (answer == -2) return true;
    ListState& s = StateOf(list);
    // Only the caret is set, and the caller's default handling then moves on from that item.
    if (answer >= 0 && Count(s) > 0) s.caret = std::min(static_cast<int>(answer), Count(s) - 1);
    return false;
}

LRESULT KeyDown(HWND list, WPARAM key)
{
    if (AskOwner(list, WM_VKEYTOITEM, static_cast<WORD>(key))) return 0;
    ListState& s = StateOf(list);
    // KeyTarget computes n - 1 and relies on there being at least one item.
    if (Count(s) == 0) return 0;
    if (key == VK_SPACE && HasMultipleSelection(list)) {
        const int at = std::max(0, s.caret);
        // Space flips the caret item in a multiple-selection list, but in an extended one only
        // with Ctrl; otherwise it selects as a plain click would.
        const bool toggle = IsMultiple(list) || Control();
        if (Choose(list, at, Shift(), Control(), toggle)) Notify(list, LBN_SELCHANGE);
        return 0;
    }
    KeyMove(list, KeyTarget(list, key));
    return 0;
}

// A letter moves to the next item that starts with it.
LRESULT Character(HWND list, WPARAM character)
{
    if (AskOwner(list, WM_CHARTOITEM, static_cast<WORD>(character))) return 0;
    // Values below 0x20 are control characters such as Tab and Enter, which start no search.
    if (character < 0x20 || !HasStrings(list)) return 0;
    ListState& s = StateOf(list);
    // Find reads a zero-terminated text, so the character gets a closing zero.
    const WCHAR typed[2] = {static_cast<WCHAR>(character), 0};
    // Find looks at the caret item last, so typing the same letter again steps through the items
    // that start with it.
    const LRESULT found = Find(list, static_cast<WPARAM>(s.caret), reinterpret_cast<LPARAM>(typed), false);
    if (found != LB_ERR) KeyMove(list, static_cast<int>(found));
    return 0;
}

LRESULT FocusChanged(HWND list, bool focused)
{
    ListState& s = StateOf(list);
    s.focused = focused;
    // A drag cannot go on without the focus, and the capture must not outlast it.
    if (!focused && s.dragging) {
        s.dragging = false;
        if (GetCapture() == list) ReleaseCapture();
    }
    Redraw(list);
    if (!s.combo) Notify(list, focused ? LBN_SETFOCUS : LBN_KILLFOCUS);
    return 0;
}

// ---- Other messages

LRESULT Create(HWND list, LPARAM lParam)
{
    ListState& s = StateOf(list);
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    const LONG style = cs ? cs->style : StyleOf(list);
    s.wantsVertical = (style & WS_VSCROLL) != 0;
    s.wantsHorizontal = (style & WS_HSCROLL) != 0;
    // A combo box makes its list with itself as the creation parameter.
    WCHAR name[16] = {};
    if (cs && cs->lpCreateParams && GetClassNameW(list, name, 16) > 0 &&
        std::u16string_view(name) == qvplatform::kComboListClass) {
        // The class is checked first because the creation parameter of an ordinary list box can be
        // any value its creator chose.
        s.combo = static_cast<HWND>(cs->lpCreateParams);
    }
    // Runs after combo is set, since the owner asked depends on it, and before Relayout, which
    // needs the item height.
    MeasureItems(list);
    Relayout(list);
    return 0;
}

LRESULT SetFont(HWND list, WPARAM font, LPARAM redraw)
{
    StateOf(list).font = reinterpret_cast<HFONT>(font);
    // An owner-drawn list keeps the height its owner gave, whatever the font.
    if (!IsOwnerDrawn(list)) StateOf(list).itemHeight = FontHeight(list);
    Relayout(list);
    if (redraw) InvalidateRect(list, nullptr, TRUE);
    return 0;
}

LRESULT SetItemHeight(HWND list, LPARAM height)
{
    const int h = LOWORD(height);
    // Heights from 1 to 255 are accepted, so a zero does not reach the divisions by the item
    // height.
    if (h <= 0 || h > 255) return LB_ERR;
    StateOf(list).itemHeight = h;
    Relayout(list);
    return LB_OKAY;
}

LRESULT SetItemData(HWND list, WPARAM index, LPARAM data)
{
    ListState& s = StateOf(list);
    if (!Valid(s, index)) return LB_ERR;
    s.items[index].data = static_cast<ULONG_PTR>(data);
    return TRUE;
}

LRESULT GetItemData(HWND list, WPARAM index)
{
    const ListState& s = StateOf(list);
    if (!Valid(s, index)) return LB_ERR;
    return static_cast<LRESULT>(s.items[index].data);
}

LRESULT SetTopIndex(HWND list, WPARAM index)
{
    if (!Valid(StateOf(list), index)) return LB_ERR;
    // SetTop limits the place: with 20 items and 6 rows, asking for 18 gives a top of 14 and still
    // answers LB_OKAY.
    SetTop(list, static_cast<int>(index));
    return LB_OKAY;
}

LRESULT GetItemRect(HWND list, WPARAM index, LPARAM out)
{
    auto* r = reinterpret_cast<RECT*>(out);
    if (!r || !Valid(StateOf(list), index)) return LB_ERR;
    *r = ItemRect(list, static_cast<int>(index));
    return LB_OKAY;
}

// The nearest item shown to a point of the client area; the high word is 1
// when the point lies outside the client area or below the last item.
LRESULT ItemFromPoint(HWND list, LPARAM lParam)
{
    const ListState& s = StateOf(list);
    // The SHORT casts keep negative coordinates negative.
    const POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    if (Count(s) == 0) return MAKELONG(0, 1);
    // Points above the window get row -1, as division alone would round them into row 0.
    const int row = p.y < 0 ? -1 : p.y / std::max(1, s.itemHeight);
    const int raw = s.top + row;
    const int lastShown = std::min(Count(s) - 1, s.top + VisibleRows(list) - 1);
    // With top 3, 6 rows of 16 and 20 items, y = 200 gives row 12 and raw item 15; the last one
    // shown is 8, so 8 is answered and marked as outside. The inner min keeps the lower bound from
    // passing the upper.
    const int index = std::clamp(raw, std::min(s.top, lastShown), lastShown);
    const bool outside = !Inside(list, p) || raw != index;
    return MAKELONG(index, outside ? 1 : 0);
}

LRESULT SetCaretIndex(HWND list, WPARAM index, LPARAM partlyVisible)
{
    const ListState& s = StateOf(list);
    if (!Valid(s, index)) return LB_ERR;
    const int i = static_cast<int>(index);
    if (!HasMultipleSelection(list)) {
        // In a single-selection list the caret and the selection go together.
        SelectSingle(list, i);
    }
    SetCaret(list, i);
    // With partlyVisible set, an item in the cut-off row at top + VisibleRows is left where it is
    // rather than scrolled fully into view.
    if (!partlyVisible || i < s.top || i > s.top + VisibleRows(list)) EnsureVisible(list, i);
    return LB_OKAY;
}

LRESULT SetAnchorIndex(HWND list, WPARAM index)
{
    ListState& s = StateOf(list);
    if (!Valid(s, index)) return LB_ERR;
    s.anchor = static_cast<int>(index);
    return LB_OKAY;
}

LRESULT InitStorage(HWND list, WPARAM items)
{
    ListState& s = StateOf(list);
    try {
        // The count is room for further items, on top of those already held.
        s.items.reserve(s.items.size() + items);
    } catch (const std::exception&) {
        return LB_ERRSPACE;
    }
    // The answer is the room in total, which may exceed what was asked for.
    return static_cast<LRESULT>(s.items.capacity());
}

LRESULT SetHorizontalExtent(HWND list, WPARAM extent)
{
    ListState& s = StateOf(list);
    s.extent = static_cast<int>(std::min<WPARAM>(extent, 0x7FFF));
    // A smaller extent can leave the list scrolled too far, so left is limited again. SetLeft
    // returns early when left stays the same, hence the separate update of the bars.
    SetLeft(list, s.left);
    UpdateScrollBars(list);
    return 0;
}

LRESULT Resized(HWND list, WPARAM wParam, LPARAM lParam)
{
    // Size changes made by the list's own code are skipped, because the function that caused them
    // finishes the layout itself.
    if (!StateOf(list).adjusting) Relayout(list);
    return DefWindowProcW(list, WM_SIZE, wParam, lParam);
}

LRESULT SetLocale(HWND list, WPARAM locale)
{
    ListState& s = StateOf(list);
    const LCID old = s.locale;
    // Items already there keep their order; the new locale counts for later insertions and
    // searches.
    s.locale = static_cast<LCID>(locale);
    return static_cast<LRESULT>(old);
}


LRESULT Forget(HWND list, WPARAM wParam, LPARAM lParam)
{
    // Must come before the state is dropped, as the owner gets a WM_DELETEITEM for each drawn or
    // valued item left and the state says who the owner is.
    ResetContent(list);
    g_lists.Forget(list);
    return DefWindowProcW(list, WM_NCDESTROY, wParam, lParam);
}

LRESULT Redraws(HWND list, WPARAM on)
{
    const LONG style = StyleOf(list);
    // WM_SETREDRAW is kept in the same style bit that Redraw tests, so changes made while it is
    // off show together once it is on again.
    SetWindowLongW(list, GWL_STYLE, on ? (style & ~LBS_NOREDRAW) : (style | LBS_NOREDRAW));
    if (on) InvalidateRect(list, nullptr, TRUE);
    return 0;
}

LRESULT CALLBACK ListBoxProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: return Create(list, lParam);
    case LB_ADDSTRING: return AddString(list, lParam);
    case LB_INSERTSTRING: return InsertString(list, wParam, lParam);
    case LB_DELETESTRING: return DeleteString(list, wParam);
    case LB_RESETCONTENT: return ResetContent(list);
    case LB_GETCOUNT: return Count(StateOf(list));
    case LB_GETTEXT: return GetText(list, wParam, lParam);
    case LB_GETTEXTLEN: return GetTextLength(list, wParam);
    case LB_SETCURSEL: return SetCurSel(list, wParam);
    case LB_GETCURSEL: return GetCurSel(list);
    case LB_SETSEL: return SetSel(list, wParam, lParam);
    case LB_GETSEL: return GetSel(list, wParam);
    case LB_GETSELCOUNT: return GetSelCount(list);
    case LB_GETSELITEMS: return GetSelItems(list, wParam, lParam);
    case LB_SELITEMRANGE: return SelItemRange(list, wParam, lParam);
    case LB_SELITEMRANGEEX: return SelItemRangeEx(list, wParam, lParam);
    case LB_FINDSTRING: return Find(list, wParam, lParam, false);
    case LB_FINDSTRINGEXACT: return Find(list, wParam, lParam, true);
    case LB_SELECTSTRING: return SelectString(list, wParam, lParam);
    case LB_SETITEMDATA: return SetItemData(list, wParam, lParam);
    case LB_GETITEMDATA: return GetItemData(list, wParam);
    case LB_SETTOPINDEX: return SetTopIndex(list, wParam);
    case LB_GETTOPINDEX: return StateOf(list).top;
    case LB_GETITEMHEIGHT: return StateOf(list).itemHeight;
    case LB_SETITEMHEIGHT: return SetItemHeight(list, lParam);
    case LB_GETITEMRECT: return GetItemRect(list, wParam, lParam);
    case LB_ITEMFROMPOINT: return ItemFromPoint(list, lParam);
    case LB_SETCARETINDEX: return SetCaretIndex(list, wParam, lParam);
    // A missing caret is reported as item 0, not as -1.
    case LB_GETCARETINDEX: return std::max(0, StateOf(list).caret);
    case LB_SETANCHORINDEX: return SetAnchorIndex(list, wParam);
    case LB_GETANCHORINDEX: return StateOf(list).anchor;
    case LB_INITSTORAGE: return InitStorage(list, wParam);
    case LB_SETTABSTOPS: return SetTabStops(list, wParam, lParam);
    case LB_SETHORIZONTALEXTENT: return SetHorizontalExtent(list, wParam);
    case LB_GETHORIZONTALEXTENT: return StateOf(list).extent;
    case LB_SETLOCALE: return SetLocale(list, wParam);
    case LB_GETLOCALE: return static_cast<LRESULT>(StateOf(list).locale);
    // Lists without stored items, several columns and file names are not
    // kept by this list box.
    case LB_SETCOUNT:
    case LB_SETCOLUMNWIDTH:
    case LB_DIR:
    case LB_ADDFILE: return LB_ERR;
    // Makes a dialog leave the arrow keys and characters to the list instead of using them to move
    // between controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN: return MouseDown(list, lParam, false);
    case WM_LBUTTONDBLCLK: return MouseDown(list, lParam, true);
    case WM_MOUSEMOVE: return MouseMove(list, lParam);
    case WM_LBUTTONUP: return MouseUp(list, lParam);
    case WM_MOUSEWHEEL: return Wheel(list, wParam);
    case WM_VSCROLL: return Scrolled(list, wParam);
    case WM_HSCROLL: return ScrolledSideways(list, wParam);
    case WM_KEYDOWN: return KeyDown(list, wParam);
    case WM_CHAR: return Character(list, wParam);
    case WM_SETFOCUS: return FocusChanged(list, true);
    case WM_KILLFOCUS: return FocusChanged(list, false);
    case WM_SETFONT: return SetFont(list, wParam, lParam);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(StateOf(list).font);
    case WM_SETREDRAW: return Redraws(list, wParam);
    case WM_ENABLE: InvalidateRect(list, nullptr, TRUE); return 0;
    case WM_SIZE: return Resized(list, wParam, lParam);
    // Claims the background as erased: Paint fills the rows and the rest itself, which avoids a
    // flash of empty background.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return Paint(list);
    case WM_NCDESTROY: return Forget(list, wParam, lParam);
    default: return DefWindowProcW(list, message, wParam, lParam);
    }
}

void RegisterListBoxClasses()
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive, and with it LBN_DBLCLK.
    wc.style = CS_DBLCLKS | CS_PARENTDC;
    wc.lpfnWndProc = ListBoxProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = WC_LISTBOXW;
    qvplatform::RegisterSystemClass(wc, 0);
    // Both classes share the window procedure; Create tells them apart by the class name.
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpszClassName = qvplatform::kComboListClass;
    qvplatform::RegisterSystemClass(wc, 0);
}

// Initialising this constant at program start hands over the function that registers the classes;
// nothing reads its value.
[[maybe_unused]] const bool g_registered = qvplatform::AddSystemClassProvider(&RegisterListBoxClasses);

} // namespace

void qvplatform::SetComboListState(HWND list, HWND combo, bool dropped)
{
    ListState& s = StateOf(list);
    s.combo = combo;
    s.dropped = dropped;
    // A drag begun before the list dropped or closed must not carry on in the new state.
    s.dragging = false;
}
