// The "ComboBox" class: a selection field over a list. The simple kind
// shows its list all the time below an edit field; the drop-down kind has
// an edit field and a list that drops down as a popup window; the
// drop-down-list kind shows the chosen item in a field of its own and drops
// its list down the same way. The items live in the list, a "ComboLBox"
// list box, and most CB_ messages are its LB_ messages.
//
// Notifications of a dropped list: CBN_DROPDOWN before it shows; keys that
// move in it select at once (CBN_SELCHANGE); the pointer only highlights.
// Choosing an item sends CBN_SELENDOK, CBN_CLOSEUP, then CBN_SELCHANGE when
// the selection differs from the one last told; cancelling (Esc, a press
// outside, the focus leaving) sends CBN_SELENDCANCEL and CBN_CLOSEUP and
// puts the selection back.
#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/controls.h"
#include "platform/user/listbox.h"
#include "platform/user/control_state.h"
#include "platform/user/window_store.h"

namespace {

// Control ids of the two child parts. Only a simple combo box's list carries kListId, since a
// dropped list is a popup without an id; FromChild therefore tells the parts apart by window
// handle.
constexpr int kListId = 1000;
constexpr int kEditId = 1001;
constexpr int kEdge = 2; // the sunken frame of the field

// What is kept for each combo box besides its items, which the list holds. Messages to the owner
// can destroy the window, so the functions below test IsWindow after such a message before they go
// on using the state.
struct ComboState {
    HWND list = nullptr;
    HWND edit = nullptr;
    WNDPROC editProcedure = nullptr; // the edit's own procedure, under ours
    bool dropped = false;
    bool extendedUi = false;
    bool focused = false;
    bool pressed = false;  // the button is held down
    int fieldHeight = 0;   // the selection field, frame included
    int dropHeight = 0;    // the most the dropped list may take
    int droppedWidth = 0;  // 0: as wide as the combo box
    // Drop, SetCurSel and SelectionMoved store it. Close puts it back on a cancel and compares
    // with it to see whether the owner has news to hear.
    int committed = -1;    // the selection the owner was last told of
    bool settingText = false; // the edit's text is being set by the combo box, not typed
    // Taken out of the window's style by NcCreate and given to the list by Create.
    DWORD listScrollBars = 0; // WS_VSCROLL / WS_HSCROLL given to the combo box, for its list
    HFONT font = nullptr;
};

qvplatform::ControlState<ComboState> g_combos;

// For callers that may run when the state is gone, or not yet there; they test the result for
// null.
ComboState* FindState(HWND combo) { return g_combos.Find(combo); }

ComboState& StateOf(HWND combo) { return g_combos.Of(combo); }

LONG StyleOf(HWND combo) { return GetWindowLongW(combo, GWL_STYLE); }
// The kind is a number in the low two bits, not a flag: CBS_DROPDOWNLIST is 3 and contains the
// bits of both other kinds, so it has to be compared whole.
LONG Kind(HWND combo) { return StyleOf(combo) & 3; }
bool IsSimple(HWND combo) { return Kind(combo) == CBS_SIMPLE; }
bool IsDropList(HWND combo) { return Kind(combo) == CBS_DROPDOWNLIST; }
bool IsOwnerDrawn(HWND combo) { return (StyleOf(combo) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }
// An owner-drawn list without CBS_HASSTRINGS stores the owner's values in place of text, and
// ItemText then answers with an empty string.
bool HasStrings(HWND combo) { return !IsOwnerDrawn(combo) || (StyleOf(combo) & CBS_HASSTRINGS); }

// Sends rather than posts, so the owner's handler has run when this returns, and may have
// destroyed the combo box or changed its items.
void Notify(HWND combo, int code)
{
    if (!IsWindow(combo)) return;
    SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), static_cast<WORD>(code)),
                 reinterpret_cast<LPARAM>(combo));
}

// Without a list the answer is CB_ERR, which is -1 like LB_ERR, so callers can test for either
// failure in the same way.
LRESULT ToList(HWND combo, UINT message, WPARAM wParam, LPARAM lParam)
{
    const ComboState& s = StateOf(combo);
    return s.list ? SendMessageW(s.list, message, wParam, lParam) : CB_ERR;
}

int Current(HWND combo) { return static_cast<int>(ToList(combo, LB_GETCURSEL, 0, 0)); }

// Gives an empty string for no item, for an item without text and for a failed length.
std::u16string ItemText(HWND combo, int index)
{
    if (index < 0 || !HasStrings(combo)) return {};
    const LRESULT n = ToList(combo, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (n < 0) return {};
    // LB_GETTEXT writes a terminator too: for "blue" the length is 4, the buffer has 5 units, and
    // the resize below drops the last.
    std::u16string text(static_cast<size_t>(n) + 1, u'\0');
    ToList(combo, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(n));
    return text;
}

// Text the combo box puts into its edit field is not the user's editing:
// the owner hears no CBN_EDITCHANGE of it.
LRESULT SetEditText(HWND combo, LPCWSTR text)
{
    ComboState& s = StateOf(combo);
    if (!s.edit) return FALSE;
    // The edit reports its change while WM_SETTEXT is still running, and FromChild reads this flag
    // at that moment.
    s.settingText = true;
    const LRESULT r = SendMessageW(s.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    // Looked up again, since the state may have gone while the message was handled.
    if (ComboState* still = FindState(combo)) still->settingText = false;
    return r;
}

// The field shows the current item: the edit gets its text.
void ShowCurrent(HWND combo)
{
    ComboState& s = StateOf(combo);
    if (s.edit) {
        const int current = Current(combo);
        const std::u16string text = ItemText(combo, current);
        // With no current item, a visible drop-down list leaves the typed text alone. A hidden
        // list, or a simple combo box, has the field emptied.
        if (current >= 0 || !IsWindowVisible(s.list) || IsSimple(combo)) {
            SetEditText(combo, text.c_str());
            SendMessageW(s.edit, EM_SETSEL, 0, -1);
        }
    }
    InvalidateRect(combo, nullptr, FALSE);
}

RECT Client(HWND combo)
{
    RECT r{};
    GetClientRect(combo, &r);
    return r;
}

// The button lies inside the frame at the right. A client area of 100 by 24 with a scroll bar
// width of 17 gives left 81, top 2, right 98, bottom 22. The simple kind measures down to
// fieldHeight, because its client area holds the list as well.
RECT ButtonRect(HWND combo)
{
    const RECT c = Client(combo);
    const ComboState& s = StateOf(combo);
    const int bottom = IsSimple(combo) ? s.fieldHeight : c.bottom;
    return RECT{c.right - kEdge - GetSystemMetrics(SM_CXVSCROLL), kEdge, c.right - kEdge, bottom - kEdge};
}

// The inside of the frame, up to the button where there is one: for the same 100 by 24 box the
// field runs from 2 to 81 across and from 2 to 22 down.
RECT FieldRect(HWND combo)
{
    const RECT c = Client(combo);
    const ComboState& s = StateOf(combo);
    RECT r{kEdge, kEdge, c.right - kEdge, s.fieldHeight - kEdge};
    if (!IsSimple(combo)) r.right = ButtonRect(combo).left;
    return r;
}

LRESULT ComboInfo(HWND combo, COMBOBOXINFO* info)
{
    // The caller must have filled in cbSize, and another size is refused before anything is
    // written.
    if (!info || info->cbSize != sizeof(COMBOBOXINFO)) return FALSE;
    const ComboState& s = StateOf(combo);
    info->rcItem = FieldRect(combo);
    if (IsSimple(combo)) {
        info->rcButton = RECT{};
        info->stateButton = STATE_SYSTEM_INVISIBLE;
    } else {
        info->rcButton = ButtonRect(combo);
        info->stateButton = s.pressed ? STATE_SYSTEM_PRESSED : 0;
    }
    info->hwndCombo = combo;
    // The drop-down-list kind shows its choice in a field of its own.
    info->hwndItem = s.edit ? s.edit : combo;
    info->hwndList = s.list;
    return TRUE;
}

// ---- Dropping and closing

void Drop(HWND combo)
{
    ComboState& s = StateOf(combo);
    // Dropping again, a simple combo box, whose list always shows, and a missing list do nothing,
    // and the owner hears nothing.
    if (s.dropped || IsSimple(combo) || !s.list) return;
    // Sent before the items are counted, so an owner that fills the list on CBN_DROPDOWN gets a
    // list sized for the new items.
    Notify(combo, CBN_DROPDOWN);
    if (!IsWindow(combo)) return;
    RECT w;
    GetWindowRect(combo, &w);
    // At least 1, since it divides below and a failed query gives -1.
    const int itemHeight = std::max<int>(1, static_cast<int>(ToList(combo, LB_GETITEMHEIGHT, 0, 0)));
    const int count = static_cast<int>(ToList(combo, LB_GETCOUNT, 0, 0));
    const int border = 2 * GetSystemMetrics(SM_CYBORDER);
    // As high as the items need, but no more than dropHeight. With items of 16, a border of 2 and
    // a dropHeight of 100, three items give 50 and twenty give 100.
    int height = std::min(s.dropHeight, std::max(1, count) * itemHeight + border);
    // Cuts off a partly visible last item: (100 - 2) / 16 is 6, so 100 becomes 6 * 16 + 2 = 98.
    if (!(StyleOf(combo) & CBS_NOINTEGRALHEIGHT)) height = std::max(1, (height - border) / itemHeight) * itemHeight + border;
    // Room for one item at the least, even when the combo box was made no higher than its field
    // and dropHeight is 0.
    height = std::max(height, itemHeight + border);
    const int width = std::max<int>(s.droppedWidth, w.right - w.left);
    int top = w.bottom;
    // Goes above the field when the list would pass the screen's bottom and fits above; when
    // neither side has room it stays below.
    if (top + height > GetSystemMetrics(SM_CYSCREEN) && w.top - height >= 0) top = w.top - height;
    // The selection that a cancel returns to, unless keys move it in the meantime.
    s.committed = Current(combo);
    s.dropped = true;
    qvplatform::SetComboListState(s.list, combo, true);
    SetWindowPos(s.list, HWND_TOPMOST, w.left, top, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (s.committed >= 0) ToList(combo, LB_SETTOPINDEX, static_cast<WPARAM>(s.committed), 0);
    // With the capture the list receives the mouse even outside its own window, so it can notice a
    // press elsewhere.
    SetCapture(s.list);
    InvalidateRect(combo, nullptr, FALSE);
}

// Ends the dropped state, keeping the list's selection when chosen and going back to committed
// when not. A closed list returns at once, so callers need not check first.
void Close(HWND combo, bool chosen)
{
    ComboState& s = StateOf(combo);
    if (!s.dropped) return;
    Notify(combo, chosen ? CBN_SELENDOK : CBN_SELENDCANCEL);
    if (!IsWindow(combo)) return;
    // Fetched anew, because the notification before it ran the owner's code.
    ComboState& t = StateOf(combo);
    // Cleared before the capture is released and the list hidden, so that a message caused by
    // either finds the list closed and a nested Close does nothing.
    t.dropped = false;
    t.pressed = false;
    qvplatform::SetComboListState(t.list, combo, false);
    // Another window may have taken the capture meanwhile, and its capture must not be released.
    if (GetCapture() == t.list) ReleaseCapture();
    ShowWindow(t.list, SW_HIDE);
    // A committed value of -1 clears the selection, which is how the list stood if nothing was
    // chosen when it dropped.
    if (!chosen) ToList(combo, LB_SETCURSEL, static_cast<WPARAM>(t.committed), 0);
    // A list closed without an item leaves the field's typed text alone: a
    // name or a pattern typed before the list dropped must not be lost.
    if (Current(combo) >= 0) ShowCurrent(combo);
    else InvalidateRect(combo, nullptr, FALSE);
    Notify(combo, CBN_CLOSEUP);
    if (!IsWindow(combo)) return;
    const int current = Current(combo);
    // A key that moved the selection has already been reported by SelectionMoved, which updated
    // committed, so confirming that item with Enter does not report it twice.
    if (chosen && current != StateOf(combo).committed) {
        // Stored before the notification, so that the owner's handler finds the state already
        // settled.
        StateOf(combo).committed = current;
        Notify(combo, CBN_SELCHANGE);
    }
}

void Toggle(HWND combo)
{
    // Closing this way keeps the item, as a choice does; only Esc, losing the focus and the like
    // cancel.
    if (StateOf(combo).dropped) Close(combo, true);
    else Drop(combo);
}

// ---- Keyboard (of the combo box, or of its edit field)

// A key that moved the selection: the owner hears of it at once.
void SelectionMoved(HWND combo)
{
    // Order matters: the field shows the item and committed holds it before the owner is told, and
    // nothing touches the state after the owner's code has run.
    ComboState& s = StateOf(combo);
    ShowCurrent(combo);
    s.committed = Current(combo);
    Notify(combo, CBN_SELCHANGE);
}

bool IsMovingKey(WPARAM key)
{
    switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END: return true;
    default: return false;
    }
}

// True when the key was the combo box's to handle.
bool ComboKey(HWND combo, WPARAM key, bool alt)
{
    // Decides by the modifier first, then F4, then whether the list is dropped. False leaves the
    // key to the caller, which passes it to the edit field or to the default handling.
    ComboState& s = StateOf(combo);
    if (alt && (key == VK_DOWN || key == VK_UP)) {
        Toggle(combo);
        return true;
    }
    // Other keys with Alt belong to the window system: Alt+F4 must not be taken for the F4 that
    // toggles the list.
    if (alt) return false;
    if (key == VK_F4) {
        // In the extended interface F4 does nothing, but it still counts as handled.
        if (!s.extendedUi) Toggle(combo);
        return true;
    }
    if (s.dropped) {
        // While the list is dropped Enter accepts and Esc cancels; moving keys go to the list, and
        // the remaining keys go on to the edit field so that typing continues.
        if (key == VK_RETURN) Close(combo, true);
        else if (key == VK_ESCAPE) Close(combo, false);
        else if (IsMovingKey(key)) ToList(combo, WM_KEYDOWN, key, 0);
        else return false;
        return true;
    }
    // In the extended interface Down opens a closed list where it would otherwise move the
    // selection.
    if (key == VK_DOWN && s.extendedUi) {
        Drop(combo);
        return true;
    }
    if (!IsMovingKey(key)) return false;
    // The edit field of a drop-down keeps Home and End for itself.
    if (s.edit && (key == VK_HOME || key == VK_END)) return false;
    // The list tells of a move (LBN_SELCHANGE), and the owner hears it.
    ToList(combo, WM_KEYDOWN, key, 0);
    return true;
}

LRESULT DlgCode(HWND combo)
{
    LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
    // With the list dropped, Enter and Esc have to reach the combo box. Without this code a dialog
    // would take them for its default and cancel buttons.
    if (StateOf(combo).dropped) code |= DLGC_WANTMESSAGE;
    return code;
}

void FocusLeft(HWND combo, HWND to);

// Sits over the edit's own procedure, so that keys and focus changes in the field serve the combo
// box first. What it does not take goes on to that procedure.
LRESULT CALLBACK EditFieldProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND combo = GetParent(edit);
    ComboState* s = FindState(combo);
    // Messages may arrive when the state is already forgotten; there is then no saved procedure to
    // call.
    if (!s || !s->editProcedure) return DefWindowProcW(edit, message, wParam, lParam);
    // Copied, because handling a key can notify the owner, and the state behind s may be gone by
    // the time the call at the end is made.
    const WNDPROC own = s->editProcedure;
    switch (message) {
    case WM_KEYDOWN:
        if (ComboKey(combo, wParam, false)) return 0;
        break;
    case WM_SYSKEYDOWN:
        if (ComboKey(combo, wParam, true)) return 0;
        break;
    case WM_CHAR:
        // Enter and Esc close a dropped list rather than reaching the field.
        if ((wParam == u'\r' || wParam == 0x1B) && s->dropped) return 0;
        break;
    // Joins both needs: the edit's own keys, and those the combo box wants while its list is
    // dropped.
    case WM_GETDLGCODE: return CallWindowProcW(own, edit, message, wParam, lParam) | DlgCode(combo);
    case WM_KILLFOCUS: {
        // The focus may go to another part of the combo box: only the window
        // that takes it says whether it leaves.
        const LRESULT r = CallWindowProcW(own, edit, message, wParam, lParam);
        // wParam is the window receiving the focus, null when it is none of this thread's.
        FocusLeft(combo, reinterpret_cast<HWND>(wParam));
        return r;
    }
    default: break;
    }
    return CallWindowProcW(own, edit, message, wParam, lParam);
}

// ---- Focus

bool InsideCombo(HWND combo, HWND window)
{
    const ComboState& s = StateOf(combo);
    // Null is tested first, since a missing edit or list is null as well and would otherwise
    // match.
    return window && (window == combo || window == s.edit || window == s.list);
}

void FocusEntered(HWND combo)
{
    ComboState& s = StateOf(combo);
    // The focus passes between the combo box and its edit, yet the owner is to hear a single
    // CBN_SETFOCUS.
    if (s.focused) return;
    s.focused = true;
    InvalidateRect(combo, nullptr, FALSE);
    Notify(combo, CBN_SETFOCUS);
}

void FocusLeft(HWND combo, HWND to)
{
    ComboState& s = StateOf(combo);
    // Moving to another part of the same combo box is not leaving, and neither is a second report
    // of the same loss.
    if (!s.focused || InsideCombo(combo, to)) return;
    // Before the focus notification, so that the owner hears CBN_SELENDCANCEL and CBN_CLOSEUP
    // first and CBN_KILLFOCUS last.
    Close(combo, false);
    if (!IsWindow(combo)) return;
    StateOf(combo).focused = false;
    InvalidateRect(combo, nullptr, FALSE);
    Notify(combo, CBN_KILLFOCUS);
}

LRESULT SetFocusTo(HWND combo)
{
    ComboState& s = StateOf(combo);
    if (s.edit) {
        // The edit takes the focus and its EN_SETFOCUS leads to FocusEntered. The combo box loses
        // the focus on the way, which FocusLeft ignores because the edit is inside.
        SetFocus(s.edit);
        return 0;
    }
    FocusEntered(combo);
    return 0;
}

// ---- Children's notifications

LRESULT FromChild(HWND combo, WPARAM wParam, LPARAM lParam)
{
    // Turns what the edit and the list report into the combo box's own notifications, so the owner
    // deals with one control.
    ComboState& s = StateOf(combo);
    const HWND from = reinterpret_cast<HWND>(lParam);
    const WORD code = HIWORD(wParam);
    // The second test matters for a drop-down list: its edit is null, and a WM_COMMAND without a
    // control has a null lParam too.
    if (from == s.edit && s.edit) {
        switch (code) {
        case EN_CHANGE:
            if (!s.settingText) Notify(combo, CBN_EDITCHANGE);
            break;
        case EN_UPDATE:
            if (!s.settingText) Notify(combo, CBN_EDITUPDATE);
            break;
        case EN_SETFOCUS: FocusEntered(combo); break;
        default: break;
        }
        return 0;
    }
    if (from != s.list || !s.list) return 0;
    switch (code) {
    case LBN_SELCHANGE:
        // Keys in a dropped list, or clicks in the list of a simple one.
        SelectionMoved(combo);
        break;
    case LBN_DBLCLK: Notify(combo, CBN_DBLCLK); break;
    // The list says that an item was picked, and Close then tells the owner of it.
    case qvplatform::kComboListChosen: Close(combo, true); break;
    case LBN_SELCANCEL: Close(combo, false); break;
    default: break;
    }
    return 0;
}

// ---- Mouse

bool InRect(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// A press on the button toggles the list, and in a drop-down list so does a press anywhere in the
// field. Beside the button of an editable combo box it does nothing.
LRESULT MouseDown(HWND combo, LPARAM lParam)
{
    ComboState& s = StateOf(combo);
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (IsSimple(combo)) return 0;
    const bool onButton = InRect(ButtonRect(combo), p);
    if (!onButton && !IsDropList(combo)) return 0;
    if (!InsideCombo(combo, GetFocus())) {
        SetFocus(s.edit ? s.edit : combo);
        // Taking the focus notifies the owner, whose handler may destroy the combo box.
        if (!IsWindow(combo)) return 0;
    }
    // Set before Toggle: Drop leaves it on, so the button is drawn pushed, and Close clears it
    // again.
    StateOf(combo).pressed = true;
    Toggle(combo);
    return 0;
}

LRESULT MouseUp(HWND combo)
{
    ComboState& s = StateOf(combo);
    // While the list is dropped the mark stays until Close clears it.
    if (s.pressed && !s.dropped) {
        s.pressed = false;
        InvalidateRect(combo, nullptr, FALSE);
    }
    return 0;
}

LRESULT Wheel(HWND combo, WPARAM wParam)
{
    if (StateOf(combo).dropped) return ToList(combo, WM_MOUSEWHEEL, wParam, 0);
    // Whole notches only: a delta of 240 gives 2 steps up, -120 one step down, and 60 none. Each
    // step acts as an arrow key, so the owner hears of the selection changing as it would from the
    // keyboard.
    const int steps = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
    for (int i = 0; i < std::abs(steps); ++i) ComboKey(combo, steps > 0 ? VK_UP : VK_DOWN, false);
    return 0;
}

// ---- Painting

void PaintField(HWND combo, HDC dc)
{
    // Draws the current item in the field of a drop-down list; the other kinds have an edit there.
    const ComboState& s = StateOf(combo);
    RECT field = FieldRect(combo);
    const int current = Current(combo);
    // While the list is dropped the highlight belongs to the list.
    const bool highlight = s.focused && !s.dropped;
    const bool enabled = IsWindowEnabled(combo) != FALSE;
    if (IsOwnerDrawn(combo)) {
        DRAWITEMSTRUCT d{};
        d.CtlType = ODT_COMBOBOX;
        d.CtlID = static_cast<UINT>(GetDlgCtrlID(combo));
        // Without a current item the owner gets -1 as itemID and, below, 0 as itemData; it still
        // has to draw the empty field.
        d.itemID = static_cast<UINT>(current);
        d.itemAction = ODA_DRAWENTIRE;
        d.itemState = ODS_COMBOBOXEDIT | (highlight ? ODS_SELECTED | ODS_FOCUS : 0u) | (enabled ? 0u : ODS_DISABLED);
        d.hwndItem = combo;
        d.hDC = dc;
        d.rcItem = field;
        d.itemData = current >= 0 ? static_cast<ULONG_PTR>(ToList(combo, LB_GETITEMDATA, static_cast<WPARAM>(current), 0)) : 0;
        SendMessageW(GetParent(combo), WM_DRAWITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
        return;
    }
    RECT inner = field;
    ++inner.left, ++inner.top, --inner.right, --inner.bottom;
    if (highlight) {
        FillRect(dc, &inner, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
        SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    }
    const std::u16string text = ItemText(combo, current);
    RECT textBox{inner.left + 2, inner.top, inner.right - 1, inner.bottom};
    SetBkMode(dc, TRANSPARENT);
    // DT_NOPREFIX draws an ampersand in an item as it is, not as an underline of the next letter.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textBox, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (highlight) DrawFocusRect(dc, &inner);
}

LRESULT Paint(HWND combo)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(combo, &ps);
    if (!dc) return 0;
    const ComboState& s = StateOf(combo);
    RECT client = Client(combo);
    // Chosen before the owner is asked for its colours, so its handler sees the device context
    // with the right font. The old font goes back before EndPaint.
    HGDIOBJ oldFont = SelectObject(dc, s.font ? static_cast<HGDIOBJ>(s.font) : GetStockObject(DEFAULT_GUI_FONT));
    // The owner picks the background as it would for a list box or an edit field; a null answer
    // falls back to the window colour.
    HBRUSH background = reinterpret_cast<HBRUSH>(
        SendMessageW(GetParent(combo), IsDropList(combo) ? WM_CTLCOLORLISTBOX : WM_CTLCOLOREDIT,
                     reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(combo)));
    if (!background) background = GetSysColorBrush(COLOR_WINDOW);
    RECT frame{0, 0, client.right, s.fieldHeight};
    // A simple combo box frames only its field, as the rest of its client area is for the list.
    if (!IsSimple(combo)) frame.bottom = client.bottom;
    FillRect(dc, &frame, background);
    DrawEdge(dc, &frame, EDGE_SUNKEN, BF_RECT);
    if (!IsSimple(combo)) {
        RECT button = ButtonRect(combo);
        // Drawn pushed only while the button is down and its list is open.
        DrawFrameControl(dc, &button, DFC_SCROLL,
                         DFCS_SCROLLCOMBOBOX | (s.pressed && s.dropped ? DFCS_PUSHED : 0u) |
                             (IsWindowEnabled(combo) ? 0u : DFCS_INACTIVE));
    }
    if (IsDropList(combo)) PaintField(combo, dc);
    if (IsSimple(combo) && client.bottom > s.fieldHeight) {
        RECT rest{0, s.fieldHeight, client.right, client.bottom};
        FillRect(dc, &rest, GetSysColorBrush(COLOR_3DFACE));
    }
    SelectObject(dc, oldFont);
    EndPaint(combo, &ps);
    return 0;
}

// ---- Creation and layout

// The field is as high as an item plus its frame; an owner-drawn combo box
// is asked for it (item -1).
int MeasureField(HWND combo)
{
    // A failed query gives -1, which becomes 1, so the height stays positive.
    int height = std::max(1, static_cast<int>(ToList(combo, LB_GETITEMHEIGHT, 0, 0)));
    if (IsOwnerDrawn(combo)) {
        const UINT id = static_cast<UINT>(GetDlgCtrlID(combo));
        MEASUREITEMSTRUCT m{ODT_COMBOBOX, id, static_cast<UINT>(-1), static_cast<UINT>(Client(combo).right),
                            static_cast<UINT>(height), 0};
        SendMessageW(GetParent(combo), WM_MEASUREITEM, id, reinterpret_cast<LPARAM>(&m));
        // An owner that leaves the height at 0 gets the list's item height.
        if (m.itemHeight > 0) height = static_cast<int>(m.itemHeight);
    }
    // Two pixels for the margin that Layout leaves around the edit, and the frame at top and
    // bottom: an item of 16 makes a field of 16 + 2 + 4 = 22, in which the edit is again 16 high.
    return height + 2 + 2 * kEdge;
}

void Layout(HWND combo)
{
    ComboState& s = StateOf(combo);
    const RECT c = Client(combo);
    if (s.edit) {
        const RECT f = FieldRect(combo);
        SetWindowPos(s.edit, nullptr, f.left + 1, f.top + 1, f.right - f.left - 2, f.bottom - f.top - 2,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Only a simple list is placed here; Drop places the popup each time it opens. A box shorter
    // than its field gives the list a height of 0, not a negative one.
    if (IsSimple(combo) && s.list) {
        SetWindowPos(s.list, nullptr, 0, s.fieldHeight, c.right, std::max<LONG>(0, c.bottom - s.fieldHeight),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

DWORD ListStyle(LONG combo, DWORD scrollBars)
{
    // LBS_NOTIFY makes the list send the messages that FromChild relies on.
    DWORD style = WS_BORDER | scrollBars | LBS_NOTIFY | LBS_COMBOBOX;
    if (combo & CBS_SORT) style |= LBS_SORT;
    if (combo & CBS_OWNERDRAWFIXED) style |= LBS_OWNERDRAWFIXED;
    if (combo & CBS_OWNERDRAWVARIABLE) style |= LBS_OWNERDRAWVARIABLE;
    if (combo & CBS_HASSTRINGS) style |= LBS_HASSTRINGS;
    if (combo & CBS_DISABLENOSCROLL) style |= LBS_DISABLENOSCROLL;
    if (combo & CBS_NOINTEGRALHEIGHT) style |= LBS_NOINTEGRALHEIGHT;
    return style;
}

// The scroll bars named in a combo box's style are its list's, not its own.
LRESULT NcCreate(HWND combo, WPARAM wParam, LPARAM lParam)
{
    const LONG style = StyleOf(combo);
    // Saved before the bits are cleared; Create, which comes later, could no longer find them in
    // the style.
    StateOf(combo).listScrollBars = static_cast<DWORD>(style) & (WS_VSCROLL | WS_HSCROLL);
    SetWindowLongW(combo, GWL_STYLE, style & ~static_cast<LONG>(WS_VSCROLL | WS_HSCROLL));
    return DefWindowProcW(combo, WM_NCCREATE, wParam, lParam);
}

// Makes the parts. The edit field is the layer's "Edit" class: a combo box
// with an edit field cannot be made without it.
LRESULT Create(HWND combo, LPARAM lParam)
{
    // The list comes first, because the field is measured by its item height, and the drop height
    // is what the field leaves over. Returning -1 makes the creation of the window fail.
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    ComboState& s = StateOf(combo);
    const LONG style = StyleOf(combo);
    const int totalHeight = cs ? cs->cy : static_cast<int>(Client(combo).bottom);
    const bool simple = (style & 3) == CBS_SIMPLE;
    // The simple list is a visible child. The popup is made hidden and shows when Drop sizes it.
    const DWORD listStyle = ListStyle(style, s.listScrollBars) | (simple ? WS_CHILD | WS_VISIBLE : WS_POPUP);
    s.list = CreateWindowExW(simple ? 0 : WS_EX_TOOLWINDOW, qvplatform::kComboListClass, u"", listStyle, 0, 0, 10, 10,
                             combo, simple ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)) : nullptr, nullptr,
                             combo);
    if (!s.list) return -1;
    s.fieldHeight = MeasureField(combo);
    // A combo box made 120 high with a field of 22 may drop a list of up to 98. It has to be
    // worked out before the window shrinks to its field.
    s.dropHeight = std::max(0, totalHeight - s.fieldHeight);
    if ((style & 3) != CBS_DROPDOWNLIST) {
        DWORD editStyle = WS_CHILD | WS_VISIBLE | ES_LEFT;
        if (style & CBS_AUTOHSCROLL) editStyle |= ES_AUTOHSCROLL;
        if (style & CBS_UPPERCASE) editStyle |= ES_UPPERCASE;
        if (style & CBS_LOWERCASE) editStyle |= ES_LOWERCASE;
        s.edit = CreateWindowExW(0, WC_EDITW, u"", editStyle, 0, 0, 10, 10, combo,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), nullptr, nullptr);
        if (!s.edit) return -1;
        // The earlier procedure is kept for EditFieldProc to call; until it is stored, that
        // function uses the default procedure.
        s.editProcedure = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(s.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditFieldProc)));
    }
    if (!simple && cs) {
        // A drop-down combo box is as high as its field; the height it was
        // made with is for the list.
        SetWindowPos(combo, nullptr, 0, 0, cs->cx, s.fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Needed besides WM_SIZE, since a simple combo box is not resized here and its parts still
    // have their first size of 10 by 10.
    Layout(combo);
    return 0;
}

LRESULT SetFont(HWND combo, WPARAM font, LPARAM redraw)
{
    ComboState& s = StateOf(combo);
    s.font = reinterpret_cast<HFONT>(font);
    // The parts get the font before the field is measured, as the list's item height may follow
    // the font.
    if (s.edit) SendMessageW(s.edit, WM_SETFONT, font, 0);
    if (s.list) SendMessageW(s.list, WM_SETFONT, font, 0);
    const int old = s.fieldHeight;
    s.fieldHeight = MeasureField(combo);
    // A drop-down box follows its field's new height, while a simple one keeps its outer size and
    // Layout divides it anew. dropHeight is unchanged.
    if (!IsSimple(combo) && old != s.fieldHeight) {
        RECT w;
        GetWindowRect(combo, &w);
        SetWindowPos(combo, nullptr, 0, 0, w.right - w.left, s.fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    Layout(combo);
    if (redraw) InvalidateRect(combo, nullptr, TRUE);
    return 0;
}

// ---- Messages on the items

LRESULT SetCurSel(HWND combo, WPARAM index)
{
    const LRESULT r = ToList(combo, LB_SETCURSEL, index, 0);
    // A selection made by message is not reported to the owner. Storing it here also keeps the
    // next Close from reporting it as a change.
    StateOf(combo).committed = Current(combo);
    // An index of -1 clears the selection, and the edit is then emptied too.
    if (StateOf(combo).edit) SetEditText(combo, ItemText(combo, Current(combo)).c_str());
    InvalidateRect(combo, nullptr, FALSE);
    return r;
}

LRESULT SelectString(HWND combo, WPARAM start, LPARAM text)
{
    const LRESULT found = ToList(combo, LB_FINDSTRING, start, text);
    // No match leaves the selection and the field as they were.
    if (found == LB_ERR) return CB_ERR;
    return SetCurSel(combo, static_cast<WPARAM>(found));
}

LRESULT ResetContent(HWND combo)
{
    ToList(combo, LB_RESETCONTENT, 0, 0);
    ComboState& s = StateOf(combo);
    // Nothing is selected in an empty list, and a stale index here could later be restored by a
    // cancel.
    s.committed = -1;
    if (s.edit) SetEditText(combo, u"");
    InvalidateRect(combo, nullptr, FALSE);
    return CB_OKAY;
}

LRESULT DeleteString(HWND combo, WPARAM index)
{
    const LRESULT r = ToList(combo, LB_DELETESTRING, index, 0);
    // Deleting an item can move or clear the selection, and committed has to follow. The text in
    // an edit field stays.
    StateOf(combo).committed = Current(combo);
    InvalidateRect(combo, nullptr, FALSE);
    return r;
}

LRESULT ItemHeight(HWND combo, WPARAM index)
{
    // Index -1 means the selection field. This undoes the sum of MeasureField: a field of 22 gives
    // 22 - 2 - 4 = 16.
    if (static_cast<int>(index) == -1) return StateOf(combo).fieldHeight - 2 - 2 * kEdge;
    return ToList(combo, LB_GETITEMHEIGHT, 0, 0);
}

LRESULT SetItemHeight(HWND combo, WPARAM index, LPARAM height)
{
    if (static_cast<int>(index) != -1) return ToList(combo, LB_SETITEMHEIGHT, 0, height);
    const int h = LOWORD(height);
    // The field's height must be from 1 to 255; anything else changes nothing.
    if (h <= 0 || h > 255) return CB_ERR;
    ComboState& s = StateOf(combo);
    // The same sum as in MeasureField, so CB_GETITEMHEIGHT gives back the value set: 20 makes a
    // field of 26.
    s.fieldHeight = h + 2 + 2 * kEdge;
    if (!IsSimple(combo)) {
        RECT w;
        GetWindowRect(combo, &w);
        SetWindowPos(combo, nullptr, 0, 0, w.right - w.left, s.fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    Layout(combo);
    return CB_OKAY;
}

LRESULT LimitText(HWND combo, WPARAM limit)
{
    const ComboState& s = StateOf(combo);
    if (!s.edit) return CB_ERR;
    SendMessageW(s.edit, EM_LIMITTEXT, limit, 0);
    return TRUE;
}

LRESULT EditSelection(HWND combo, UINT message, WPARAM wParam, LPARAM lParam)
{
    const ComboState& s = StateOf(combo);
    if (!s.edit) return CB_ERR;
    if (message == CB_SETEDITSEL) {
        // Both ends are packed into lParam and widened with their sign: a high word of 0xFFFF
        // becomes -1, which EM_SETSEL takes as the end of the text.
        SendMessageW(s.edit, EM_SETSEL, static_cast<WPARAM>(static_cast<SHORT>(LOWORD(lParam))),
                     static_cast<SHORT>(HIWORD(lParam)));
        return TRUE;
    }
    DWORD start = 0, end = 0;
    SendMessageW(s.edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // Either pointer may be null for a caller content with the packed result.
    if (auto* p = reinterpret_cast<DWORD*>(wParam)) *p = start;
    if (auto* p = reinterpret_cast<DWORD*>(lParam)) *p = end;
    // Start in the low word, end in the high: 2 to 5 gives 0x00050002. The pointers carry the full
    // values, the result just 16 bits of each.
    return MAKELONG(start, end);
}

LRESULT ShowDropDown(HWND combo, WPARAM show)
{
    if (show) Drop(combo);
    else Close(combo, false);
    return TRUE;
}

// Gives the field together with the full drop height below it, dropped or not. A box at 10, 10 of
// 120 by 22 with a dropHeight of 98 gives 10, 10, 130, 130.
LRESULT DroppedRect(HWND combo, LPARAM lParam)
{
    auto* r = reinterpret_cast<RECT*>(lParam);
    if (!r) return CB_ERR;
    const ComboState& s = StateOf(combo);
    RECT w;
    GetWindowRect(combo, &w);
    *r = RECT{w.left, w.top, w.left + std::max<int>(s.droppedWidth, w.right - w.left), w.bottom + s.dropHeight};
    return CB_OKAY;
}

LRESULT SetDroppedWidth(HWND combo, WPARAM width)
{
    // Held to 32767, so a huge WPARAM cannot turn negative in the int.
    StateOf(combo).droppedWidth = static_cast<int>(std::min<WPARAM>(width, 0x7FFF));
    RECT w;
    GetWindowRect(combo, &w);
    // The width in use, never below that of the combo box itself. CB_GETDROPPEDWIDTH calls this
    // with the stored value, which leaves it unchanged.
    return std::max<int>(StateOf(combo).droppedWidth, w.right - w.left);
}

// The text of a drop-down list is the current item's; setting it selects
// the item of that text.
LRESULT SetText(HWND combo, WPARAM wParam, LPARAM lParam)
{
    const ComboState& s = StateOf(combo);
    (void)wParam;
    if (s.edit) return SetEditText(combo, reinterpret_cast<LPCWSTR>(lParam));
    const auto* text = reinterpret_cast<LPCWSTR>(lParam);
    // Searches the whole list for the exact text, with null standing for empty text. No match
    // returns CB_ERR and keeps the selection.
    const LRESULT found = ToList(combo, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text ? text : u""));
    if (found == LB_ERR) return CB_ERR;
    SetCurSel(combo, static_cast<WPARAM>(found));
    return TRUE;
}

LRESULT GetText(HWND combo, WPARAM size, LPARAM buffer)
{
    const ComboState& s = StateOf(combo);
    if (s.edit) return SendMessageW(s.edit, WM_GETTEXT, size, buffer);
    auto* out = reinterpret_cast<WCHAR*>(buffer);
    if (!out || size == 0) return 0;
    const std::u16string text = ItemText(combo, Current(combo));
    // size is at least 1 here, so the subtraction cannot wrap. "Green" with a size of 4 gives
    // "Gre" and returns 3.
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), out);
    out[n] = 0;
    return static_cast<LRESULT>(n);
}

LRESULT GetTextLength(HWND combo)
{
    const ComboState& s = StateOf(combo);
    if (s.edit) return SendMessageW(s.edit, WM_GETTEXTLENGTH, 0, 0);
    // From the same text as GetText, so a buffer of this length plus one holds it whole.
    return static_cast<LRESULT>(ItemText(combo, Current(combo)).size());
}

LRESULT Enable(HWND combo, WPARAM enabled)
{
    const ComboState& s = StateOf(combo);
    if (s.edit) EnableWindow(s.edit, enabled ? TRUE : FALSE);
    // A popup list is not disabled but closed below, as a disabled combo box must not keep a list
    // open.
    if (s.list && IsSimple(combo)) EnableWindow(s.list, enabled ? TRUE : FALSE);
    if (!enabled) Close(combo, false);
    InvalidateRect(combo, nullptr, TRUE);
    return 0;
}

LRESULT Forget(HWND combo, WPARAM wParam, LPARAM lParam)
{
    ComboState* s = FindState(combo);
    // The popup is not a child, so it is destroyed here, while the state still knows its handle. A
    // simple list goes with the combo box's other children.
    if (s && s->list && !IsSimple(combo)) DestroyWindow(s->list);
    g_combos.Forget(combo);
    return DefWindowProcW(combo, WM_NCDESTROY, wParam, lParam);
}

LRESULT Character(HWND combo, WPARAM character)
{
    // Printable characters go to the list of a drop-down list. Control characters such as Enter
    // and Esc are dropped, having been dealt with as keys.
    if (IsDropList(combo) && character >= 0x20) ToList(combo, WM_CHAR, character, 0);
    return 0;
}

// Sorts the messages: those on items go to the list under its own message names, those on the text
// go to the edit or the current item, and the rest keep the combo box's own state.
LRESULT CALLBACK ComboBoxProc(HWND combo, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE: return NcCreate(combo, wParam, lParam);
    case WM_CREATE: return Create(combo, lParam);
    case CB_ADDSTRING: return ToList(combo, LB_ADDSTRING, wParam, lParam);
    case CB_INSERTSTRING: return ToList(combo, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING: return DeleteString(combo, wParam);
    case CB_RESETCONTENT: return ResetContent(combo);
    case CB_GETCOUNT: return ToList(combo, LB_GETCOUNT, 0, 0);
    case CB_GETLBTEXT: return ToList(combo, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN: return ToList(combo, LB_GETTEXTLEN, wParam, 0);
    case CB_FINDSTRING: return ToList(combo, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT: return ToList(combo, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_SELECTSTRING: return SelectString(combo, wParam, lParam);
    case CB_SETCURSEL: return SetCurSel(combo, wParam);
    case CB_GETCURSEL: return Current(combo);
    case CB_SETITEMDATA: return ToList(combo, LB_SETITEMDATA, wParam, lParam);
    case CB_GETITEMDATA: return ToList(combo, LB_GETITEMDATA, wParam, 0);
    case CB_GETITEMHEIGHT: return ItemHeight(combo, wParam);
    case CB_SETITEMHEIGHT: return SetItemHeight(combo, wParam, lParam);
    case CB_GETTOPINDEX: return ToList(combo, LB_GETTOPINDEX, 0, 0);
    case CB_SETTOPINDEX: return ToList(combo, LB_SETTOPINDEX, wParam, 0);
    case CB_GETHORIZONTALEXTENT: return ToList(combo, LB_GETHORIZONTALEXTENT, 0, 0);
    case CB_SETHORIZONTALEXTENT: return ToList(combo, LB_SETHORIZONTALEXTENT, wParam, 0);
    case CB_INITSTORAGE: return ToList(combo, LB_INITSTORAGE, wParam, lParam);
    case CB_SETLOCALE: return ToList(combo, LB_SETLOCALE, wParam, 0);
    case CB_GETLOCALE: return ToList(combo, LB_GETLOCALE, 0, 0);
    case CB_LIMITTEXT: return LimitText(combo, wParam);
    case CB_DIR: return CB_ERR; // file names are not listed by this combo box
    case CB_GETEDITSEL:
    case CB_SETEDITSEL: return EditSelection(combo, message, wParam, lParam);
    case CB_SHOWDROPDOWN: return ShowDropDown(combo, wParam);
    case CB_GETDROPPEDSTATE: return StateOf(combo).dropped ? TRUE : FALSE;
    case CB_GETCOMBOBOXINFO: return ComboInfo(combo, reinterpret_cast<COMBOBOXINFO*>(lParam));
    case CB_GETDROPPEDCONTROLRECT: return DroppedRect(combo, lParam);
    case CB_SETEXTENDEDUI: StateOf(combo).extendedUi = wParam != 0; return CB_OKAY;
    case CB_GETEXTENDEDUI: return StateOf(combo).extendedUi ? TRUE : FALSE;
    case CB_GETDROPPEDWIDTH: return SetDroppedWidth(combo, static_cast<WPARAM>(StateOf(combo).droppedWidth));
    case CB_SETDROPPEDWIDTH: return SetDroppedWidth(combo, wParam);
    case WM_COMMAND: return FromChild(combo, wParam, lParam);
    case WM_GETDLGCODE: return DlgCode(combo);
    case WM_KEYDOWN: ComboKey(combo, wParam, false); return 0;
    case WM_SYSKEYDOWN:
        // Keys with Alt that are not taken must go on to the default procedure, or menus and
        // Alt+F4 would stop working while the combo box has the focus.
        if (ComboKey(combo, wParam, true)) return 0;
        return DefWindowProcW(combo, message, wParam, lParam);
    case WM_CHAR: return Character(combo, wParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return MouseDown(combo, lParam);
    case WM_LBUTTONUP: return MouseUp(combo);
    case WM_MOUSEWHEEL: return Wheel(combo, wParam);
    case WM_SETFOCUS: return SetFocusTo(combo);
    case WM_KILLFOCUS: FocusLeft(combo, reinterpret_cast<HWND>(wParam)); return 0;
    case WM_SETFONT: return SetFont(combo, wParam, lParam);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(StateOf(combo).font);
    case WM_SETTEXT: return SetText(combo, wParam, lParam);
    case WM_GETTEXT: return GetText(combo, wParam, lParam);
    case WM_GETTEXTLENGTH: return GetTextLength(combo);
    case WM_ENABLE: return Enable(combo, wParam);
    case WM_SIZE: Layout(combo); return 0;
    // Paint fills the background itself, so erasing first would only make it flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return Paint(combo);
    case WM_CTLCOLORLISTBOX:
    // The parts ask the combo box for their colours, and the question goes on to the owner, which
    // knows nothing of the parts.
    case WM_CTLCOLOREDIT: return SendMessageW(GetParent(combo), message, wParam, lParam);
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    // The list sends these to the combo box. The owner gets the same structure, but with the combo
    // box's id in wParam.
    case WM_COMPAREITEM: return SendMessageW(GetParent(combo), message, static_cast<WPARAM>(GetDlgCtrlID(combo)), lParam);
    case WM_NCDESTROY: return Forget(combo, wParam, lParam);
    default: return DefWindowProcW(combo, message, wParam, lParam);
    }
}

void RegisterComboBoxClass()
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // CS_DBLCLKS turns the second of two quick presses into WM_LBUTTONDBLCLK, which is why the
    // window procedure treats it like a press.
    wc.style = CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ComboBoxProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = WC_COMBOBOXW;
    qvplatform::RegisterSystemClass(wc, 0);
}

// Exists for its initializer, which hands over the registering function while static objects are
// set up.
[[maybe_unused]] const bool g_registered = qvplatform::AddSystemClassProvider(&RegisterComboBoxClass);

} // namespace

QV_EXTERN_C BOOL WINAPI GetComboBoxInfo(HWND combo, PCOMBOBOXINFO info)
{
    WCHAR name[16] = {};
    // Only a window of this very class is asked, since another would not know the message. A
    // longer name is cut to 15 characters and cannot match.
    if (!info || !GetClassNameW(combo, name, 16) || std::u16string_view(name) != std::u16string_view(WC_COMBOBOXW)) {
        return FALSE;
    }
    return static_cast<BOOL>(SendMessageW(combo, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(info)));
}
