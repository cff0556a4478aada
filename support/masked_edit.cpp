// The digit-mask edit, a subclass of the layer's edit control.

#include "support/masked_edit.h"

#include <algorithm>
#include <string>

#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/memory.h"
#include "platform/user.h"
#include "platform/user/control_state.h"

namespace {

// State of one subclassed edit. The text here is the master copy: the handlers change it and then
// write it whole into the control. The caret is tracked here as well, because rewriting the
// control's text loses its position.
struct MaskedEdit {
    // The window procedure that was in place before subclassing; Previous calls it and
    // WM_NCDESTROY puts it back.
    WNDPROC previous = nullptr;
    std::u16string mask; // at most MASKED_EDIT_CAPACITY units
    std::u16string text; // what the edit shows, at most MASKED_EDIT_CAPACITY units
    // Zero matches no place, since the stored text holds no zero units; the whole text is then one
    // group.
    char16_t separator = 0;
    int caret = 0;
};

qvplatform::ControlState<MaskedEdit> g_edits;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Null gives an empty string, and anything after the first 31 units is cut off.
std::u16string Bounded(const char16_t* text)
{
    std::u16string out;
    for (int i = 0; text && text[i] && i < MASKED_EDIT_CAPACITY; ++i) out.push_back(text[i]);
    return out;
}

// Digits stay; any other character becomes the mask's character at its
// place, or goes past the mask's end.
std::u16string DigitsOnly(const MaskedEdit& m, const char16_t* given)
{
    // With the mask "dd/mm/yyyy", "12.5x" becomes "12/5m": the dot at index 2 turns into the
    // mask's slash and the x at index 4 into its m. Places stay aligned because characters are
    // dropped only past the mask's end.
    const std::u16string text = Bounded(given);
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsDigit(text[i])) out.push_back(text[i]);
        else if (i < m.mask.size()) out.push_back(m.mask[i]);
    }
    return out;
}

// Calls the saved procedure directly, so a WM_SETTEXT from Show does not come back through
// MaskedEditProc and get filtered again.
LRESULT Previous(HWND edit, const MaskedEdit& m, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return CallWindowProcW(m.previous, edit, message, wParam, lParam);
}

void Show(HWND edit, MaskedEdit& m)
{
    Previous(edit, m, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(m.text.c_str()));
}

// Equal start and end make an empty selection, which is just a caret. It has to follow Show, since
// setting the text resets the control's selection.
void PlaceCaret(HWND edit, MaskedEdit& m)
{
    Previous(edit, m, EM_SETSEL, static_cast<WPARAM>(m.caret), m.caret);
}

struct Selection {
    int start = 0, end = 0;
    bool Some() const { return start != end; }
};

// Both ends are limited to the stored text and put in order, so callers can use them as indexes
// without further checks.
Selection SelectionOf(HWND edit, MaskedEdit& m)
{
    DWORD start = 0, end = 0;
    Previous(edit, m, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const int length = static_cast<int>(m.text.size());
    Selection s{std::min<int>(static_cast<int>(start), length), std::min<int>(static_cast<int>(end), length)};
    if (s.start > s.end) std::swap(s.start, s.end);
    return s;
}

// The mask's characters go back over [from, to); a text shorter than the
// mask grows to it first, so the places exist.
void PutBackMask(MaskedEdit& m, int from, int to)
{
    // For example, "12" under the mask "dd/mm/yyyy" first grows to "12/mm/yyyy".
    if (m.text.size() < m.mask.size()) m.text += m.mask.substr(m.text.size());
    for (int i = std::max(0, from); i < to && i < static_cast<int>(m.text.size()); ++i) {
        if (i < static_cast<int>(m.mask.size())) m.text[static_cast<size_t>(i)] = m.mask[static_cast<size_t>(i)];
    }
}

bool IsSeparatorAt(const MaskedEdit& m, int at)
{
    return at >= 0 && at < static_cast<int>(m.text.size()) && m.text[static_cast<size_t>(at)] == m.separator;
}

// The group of places around `at`, between separators: [start, end).
std::pair<int, int> GroupAround(const MaskedEdit& m, int at)
{
    // In "12/05/2024", place 4 gives [3, 5). A separator belongs to the group on its left: place 2
    // gives [0, 2).
    int start = at, end = at;
    while (start > 0 && !IsSeparatorAt(m, start - 1)) --start;
    while (end < static_cast<int>(m.text.size()) && !IsSeparatorAt(m, end)) ++end;
    return {start, end};
}

// Masks are written in letters, digits and punctuation of plain ASCII.
bool EqualIgnoringCase(const std::u16string& a, const std::u16string& b)
{
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

void FocusGained(HWND edit, MaskedEdit& m)
{
    WCHAR shown[MASKED_EDIT_CAPACITY + 1] = {};
    Previous(edit, m, WM_GETTEXT, MASKED_EDIT_CAPACITY + 1, reinterpret_cast<LPARAM>(shown));
    m.text = Bounded(shown);
    if (m.text.empty()) {
        m.text = m.mask;
        Show(edit, m);
        m.caret = static_cast<int>(m.text.size());
        PlaceCaret(edit, m);
    }
    // With everything selected, the first digit typed starts afresh: 3 over "12/05/2024" gives
    // "3d/mm/yyyy".
    m.caret = 0;
    Previous(edit, m, EM_SETSEL, 0, -1);
}

void FocusLost(HWND edit, MaskedEdit& m)
{
    // An empty mask is left out, as there is no placeholder text to remove.
    if (!m.mask.empty() && EqualIgnoringCase(m.text, m.mask)) {
        m.text.clear();
        Show(edit, m);
        m.caret = 0;
    }
}

// Up adds one at the last digit of the caret's group, Down subtracts one;
// 9 + 1 gives 0 and carries to the left, 0 - 1 gives 9 and borrows, and
// neither passes the group's start.
void StepGroup(HWND edit, MaskedEdit& m, bool up)
{
    if (m.caret >= static_cast<int>(m.text.size())) return;
    const auto [start, end] = GroupAround(m, m.caret);
    // Unfilled placeholders at the group's end are skipped, so "1d" steps up to "2d". The next
    // loop then stays within the digits directly to the left: in "12/09/2024" with the caret at 3,
    // Up turns 9 into 0 and carries, giving "12/10/2024". A carry past the start is lost, so "99"
    // becomes "00".
    int at = end - 1;
    while (at >= start && !IsDigit(m.text[static_cast<size_t>(at)])) --at;
    for (; at >= start && IsDigit(m.text[static_cast<size_t>(at)]); --at) {
        char16_t& digit = m.text[static_cast<size_t>(at)];
        if (up) {
            if (digit != u'9') {
                ++digit;
                break;
            }
            digit = u'0';
        } else {
            if (digit != u'0') {
                --digit;
                break;
            }
            digit = u'9';
        }
    }
    Show(edit, m);
    PlaceCaret(edit, m);
}

// Digits overwrite places and never insert, so the text keeps its length; at the end of the text a
// digit is dropped. A selection is first reset to the mask and typing begins at its start.
void TypeDigit(HWND edit, MaskedEdit& m, char16_t digit)
{
    const Selection s = SelectionOf(edit, m);
    if (s.Some()) {
        PutBackMask(m, s.start, s.end);
        m.caret = s.start;
    }
    if (m.caret < static_cast<int>(m.text.size())) {
        m.text[static_cast<size_t>(m.caret)] = digit;
        ++m.caret;
        // In "dd/mm/yyyy", a digit typed at place 1 moves the caret to 2, the slash, and so on to
        // 3.
        if (IsSeparatorAt(m, m.caret)) ++m.caret;
    }
    Show(edit, m);
    PlaceCaret(edit, m);
}

void Backspace(HWND edit, MaskedEdit& m)
{
    const Selection s = SelectionOf(edit, m);
    if (s.Some()) {
        PutBackMask(m, s.start, s.end);
        m.caret = s.start;
    } else if (m.caret > 0) {
        --m.caret;
        // From place 3 of "12/mm/yyyy" the caret passes the slash at 2 and stops at 1, and the 2
        // there becomes d again.
        if (IsSeparatorAt(m, m.caret) && m.caret > 0) --m.caret;
        PutBackMask(m, m.caret, m.caret + 1);
    }
    Show(edit, m);
    PlaceCaret(edit, m);
}

void DeleteSelection(HWND edit, MaskedEdit& m)
{
    const Selection s = SelectionOf(edit, m);
    // Without a selection nothing changes, so the Delete key does not clear the place at the
    // caret.
    if (!s.Some()) return;
    PutBackMask(m, s.start, s.end);
    m.caret = s.start;
    Show(edit, m);
    PlaceCaret(edit, m);
}

LRESULT KeyDown(HWND edit, MaskedEdit& m, WPARAM key, LPARAM lParam)
{
    const int length = static_cast<int>(m.text.size());
    m.caret = std::clamp(m.caret, 0, length);
    switch (key) {
    case VK_END:
    case VK_HOME:
        m.caret = key == VK_END ? length : 0;
        return Previous(edit, m, WM_KEYDOWN, key, lParam);
    case VK_LEFT:
    case VK_RIGHT: {
        const int step = key == VK_LEFT ? -1 : 1;
        m.caret = std::clamp(m.caret + step, 0, length);
        // The control gets the key as well, so that its visible caret moves along with the tracked
        // one. Over a separator the key is sent twice: Left from 3 passes 2 and ends at 1.
        Previous(edit, m, WM_KEYDOWN, key, lParam);
        if (IsSeparatorAt(m, m.caret)) {
            m.caret = std::clamp(m.caret + step, 0, length);
            Previous(edit, m, WM_KEYDOWN, key, lParam);
        }
        return 0;
    }
    case VK_UP:
    case VK_DOWN: StepGroup(edit, m, key == VK_UP); return 0;
    case VK_DELETE: DeleteSelection(edit, m); return 0;
    // Other keys are kept from the control, whose own editing would change its text without the
    // stored copy. Typed characters arrive separately as WM_CHAR.
    default: return 0;
    }
}

void DoubleClick(HWND edit, MaskedEdit& m, LPARAM at)
{
    // If something is already selected, the double click selects the whole text instead of one
    // group.
    const Selection s = SelectionOf(edit, m);
    if (s.Some()) {
        m.caret = 0;
        Previous(edit, m, EM_SETSEL, 0, -1);
        return;
    }
    // The low word is the character index; it is limited to the text's length, which GroupAround
    // accepts as a place.
    const int under = std::min<int>(LOWORD(Previous(edit, m, EM_CHARFROMPOS, 0, at)), static_cast<int>(m.text.size()));
    const auto [start, end] = GroupAround(m, under);
    m.caret = start;
    // The anchor at the group's end leaves the caret at its start.
    Previous(edit, m, EM_SETSEL, static_cast<WPARAM>(end), start);
}

bool Editable(HWND edit)
{
    return IsWindowEnabled(edit) && !(GetWindowLongPtrW(edit, GWL_STYLE) & ES_READONLY);
}

// Pasted text is typed: its digits, in order, at most the edit's capacity
// of it read.
void PasteDigits(HWND edit)
{
    // The text is copied out and the clipboard closed before typing begins, so it is not held open
    // while the control is being changed.
    std::u16string pasted;
    if (OpenClipboard(edit)) {
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* text = static_cast<const char16_t*>(GlobalLock(data))) {
                pasted = Bounded(text);
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
    }
    for (char16_t c : pasted) {
        // Looked up again for each character, since changing the text notifies the parent, which
        // may destroy the edit; the loop then ends.
        MaskedEdit* m = g_edits.Find(edit);
        if (!m) return;
        if (IsDigit(c)) TypeDigit(edit, *m, c);
    }
}

LRESULT CALLBACK MaskedEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    MaskedEdit* found = g_edits.Find(edit);
    if (!found) return DefWindowProcW(edit, message, wParam, lParam);
    MaskedEdit& m = *found;
    if (message == WM_NCDESTROY) {
        // Copied first, because Forget drops the state that m refers to, and the procedure is
        // still needed for the final call.
        const WNDPROC previous = m.previous;
        SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        g_edits.Forget(edit);
        return CallWindowProcW(previous, edit, message, wParam, lParam);
    }
    if (message == WM_SETTEXT) {
        // Whoever sets the text, only its digits are taken.
        m.text = DigitsOnly(m, reinterpret_cast<const char16_t*>(lParam));
        // The new text may be shorter than the old one, so the caret is pulled back to its end if
        // necessary.
        m.caret = std::min<int>(m.caret, static_cast<int>(m.text.size()));
        return Previous(edit, m, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(m.text.c_str()));
    }
    if (message == EM_REPLACESEL) {
        // Replacing the selection types the new text's digits.
        const std::u16string given = Bounded(reinterpret_cast<const char16_t*>(lParam));
        for (char16_t c : given) {
            MaskedEdit* still = g_edits.Find(edit);
            if (!still) break;
            if (IsDigit(c)) TypeDigit(edit, *still, c);
        }
        return 0;
    }
    // Text set by the program is handled above, so it is filtered in a disabled or read-only edit
    // too. The handling below is for user input, and such an edit gets its original behaviour
    // there.
    if (!Editable(edit)) return Previous(edit, m, message, wParam, lParam);
    switch (message) {
    case WM_SETFOCUS: {
        // The control handles the focus first, so that the selection made by FocusGained is the
        // one that stays.
        const LRESULT result = Previous(edit, m, message, wParam, lParam);
        if (MaskedEdit* still = g_edits.Find(edit)) FocusGained(edit, *still);
        return result;
    }
    case WM_KILLFOCUS:
        // The bare mask is removed before the control handles the message, so a parent told of the
        // lost focus reads an empty text.
        FocusLost(edit, m);
        return Previous(edit, m, message, wParam, lParam);
    case WM_KEYDOWN: return KeyDown(edit, m, wParam, lParam);
    case WM_CHAR:
        if (IsDigit(static_cast<char16_t>(wParam))) TypeDigit(edit, m, static_cast<char16_t>(wParam));
        else if (wParam == VK_BACK) Backspace(edit, m);
        else if (wParam == 0x16) PasteDigits(edit); // Ctrl+V
        else if (wParam == 0x03) return Previous(edit, m, message, wParam, lParam); // Ctrl+C copies
        return 0;
    case WM_PASTE: PasteDigits(edit); return 0;
    case WM_CLEAR:
    case WM_CUT:
        // Cut is a copy followed by putting the mask back; the control's own cut would remove the
        // places themselves.
        if (message == WM_CUT) Previous(edit, m, WM_COPY);
        if (MaskedEdit* still = g_edits.Find(edit)) DeleteSelection(edit, *still);
        return 0;
    case WM_LBUTTONUP: {
        const LRESULT result = Previous(edit, m, message, wParam, lParam);
        // The mouse moves the control's caret without the stored one, so it is taken over here;
        // after a drag it is the selection's start.
        if (MaskedEdit* still = g_edits.Find(edit)) still->caret = SelectionOf(edit, *still).start;
        return result;
    }
    case WM_LBUTTONDBLCLK: DoubleClick(edit, m, lParam); return 0;
    default: return Previous(edit, m, message, wParam, lParam);
    }
}

} // namespace

QV_EXTERN_C INT CreateMaskedControl(HWND dialog, INT itemId, LPCWSTR mask, WCHAR separator)
{
    HWND edit = IsWindow(dialog) ? GetDlgItem(dialog, itemId) : nullptr;
    if (!edit) return 0;
    // Must be asked before Of, after which the edit has an entry. Subclassing a second time would
    // store MaskedEditProc as its own previous procedure and make Previous recurse without end.
    const bool known = g_edits.Find(edit) != nullptr;
    MaskedEdit& m = g_edits.Of(edit);
    m.mask = Bounded(mask);
    m.separator = separator;
    m.caret = 0;
    if (!known) {
        m.previous =
            reinterpret_cast<WNDPROC>(SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MaskedEditProc)));
        WCHAR shown[MASKED_EDIT_CAPACITY + 1] = {};
        Previous(edit, m, WM_GETTEXT, MASKED_EDIT_CAPACITY + 1, reinterpret_cast<LPARAM>(shown));
        // Needs the mask set above. An edit without text stays empty here and shows the mask when
        // it gains the focus.
        m.text = DigitsOnly(m, shown);
        Show(edit, m);
    } else if (m.text.empty()) {
        m.text = m.mask;
        Show(edit, m);
    }
    return 1;
}
