// The "SysTabControl32" class: a row of tabs (or buttons) over a display
// area. Items carry a text, an image index, a state and an application
// value. A selection the user makes is offered to the parent first
// (TCN_SELCHANGING: a non-zero answer keeps the current tab) and announced
// after (TCN_SELCHANGE); a selection the program sets is not announced.
#include "platform/comctl/control_common.h"
#include "platform/user/control_state.h"
#include "platform/user/window_store.h"

#include <algorithm>
#include <vector>

namespace {

// Keeps a list of tabs for a window and answers the window's messages from it. TabControlProc
// receives the messages and hands them to small handlers; those that change the look store the
// change and invalidate the window, and Paint later draws from the stored state. Tab positions are
// not stored: painting, hit testing and rectangle queries work them out afresh through ItemRects.
// Mouse and keyboard choices pass through SelectByUser, which notifies the parent, while
// TCM_SETCURSEL sets the index directly. The selected and focused indices must be kept in step
// with the list when tabs are inserted or deleted.
struct TabItem
{
    std::u16string text;
    int image = -1;
    DWORD state = 0;
    LPARAM param = 0;
};

// Both indices point into items, with -1 for none, and the insert and delete handlers adjust them
// to keep naming the same tab. The font and image list are borrowed: nothing here destroys them,
// so whoever set them must keep them alive while the control uses them.
struct TabState
{
    std::vector<TabItem> items;
    int selected = -1;
    int focusItem = -1;
    bool focused = false;
    HFONT font = nullptr;
    HIMAGELIST images = nullptr;
    int fixedWidth = 0;
    int fixedHeight = 0;
};

qvplatform::ControlState<TabState> g_tabs;

TabState& StateOf(HWND tabs)
{
    return g_tabs.Of(tabs);
}

constexpr int kPadding = 6;   // left and right of a tab's text
constexpr int kRowMargin = 2; // the selected tab stands this much taller
constexpr int kFrame = 4;     // from the frame's outer edge to the display area

LONG StyleOf(HWND tabs)
{
    return GetWindowLongW(tabs, GWL_STYLE);
}
bool Buttons(HWND tabs)
{
    return (StyleOf(tabs) & TCS_BUTTONS) != 0;
}

int TextHeight(HWND tabs, HDC dc)
{
    HGDIOBJ old = SelectObject(dc, qvplatform::comctl::FontOrDefault(StateOf(tabs).font));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    return static_cast<int>(metrics.tmHeight);
}

// The height of the row of tabs, the raised selected tab included.
int RowHeight(HWND tabs)
{
    // In tab style, text 16 units high gives a row of 16 + 6 + 2 + 1 = 25, with unselected tabs
    // from y 2 to 25. A fixed height of 20 gives a row of 22 and tabs exactly 20 high.
    const TabState& s = StateOf(tabs);
    if (s.fixedHeight > 0) return s.fixedHeight + kRowMargin;
    HDC dc = GetDC(tabs);
    const int h = TextHeight(tabs, dc);
    ReleaseDC(tabs, dc);
    return h + 2 * 3 + kRowMargin + 1;
}

// The rectangles of the tabs as they stand when not selected.
std::vector<RECT> ItemRects(HWND tabs)
{
    const TabState& s = StateOf(tabs);
    std::vector<RECT> rects;
    HDC dc = GetDC(tabs);
    HGDIOBJ old = SelectObject(dc, qvplatform::comctl::FontOrDefault(s.font));
    const int row = RowHeight(tabs);
    int iconWidth = 0, iconHeight = 0;
    if (s.images) ImageList_GetIconSize(s.images, &iconWidth, &iconHeight);
    // Tabs begin 2 units in, because Paint widens the selected tab by that much on both sides and
    // the first would otherwise start at -2. Buttons do not grow.
    int x = Buttons(tabs) ? 0 : kRowMargin;
    for (const TabItem& item : s.items) {
        int width = s.fixedWidth;
        if (width <= 0) {
            // A 40-unit text with a 16-unit icon gives 40 + 12 + 16 + 3 = 71. DrawItem lays this
            // out as 6 of padding, the icon, a gap of 3, the text and 6 of padding, so both places
            // must change together.
            width = qvplatform::comctl::TextSize(dc, item.text).cx + 2 * kPadding;
            if (s.images && item.image >= 0) width += iconWidth + 3;
        }
        const int top = Buttons(tabs) ? 0 : kRowMargin;
        rects.push_back(RECT{x, top, x + width, row});
        x += width + (Buttons(tabs) ? 3 : 0);
    }
    SelectObject(dc, old);
    ReleaseDC(tabs, dc);
    return rects;
}

bool ValidIndex(HWND tabs, WPARAM index)
{
    return static_cast<INT_PTR>(index) >= 0 && index < StateOf(tabs).items.size();
}

void CopyItemIn(TabItem& item, const TCITEMW& in)
{
    if (in.mask & TCIF_TEXT) item.text = qvplatform::comctl::TextFrom(in.pszText);
    if (in.mask & TCIF_IMAGE) item.image = in.iImage;
    if (in.mask & TCIF_PARAM) item.param = in.lParam;
    // Merges just the bits named by dwStateMask: with state 1, mask 2 and new value 2, the result
    // is (1 & ~2) | (2 & 2) = 3.
    if (in.mask & TCIF_STATE)
        item.state = (item.state & ~in.dwStateMask) | (in.dwState & in.dwStateMask);
}

LRESULT InsertItem(HWND tabs, WPARAM where, LPARAM lParam)
{
    const auto* in = reinterpret_cast<const TCITEMW*>(lParam);
    // The sign test has to come before the clamp below, which would otherwise turn a negative
    // position into an append.
    if (!in || static_cast<INT_PTR>(where) < 0) return -1;
    TabState& s = StateOf(tabs);
    const size_t at = std::min<size_t>(where, s.items.size());
    TabItem item;
    CopyItemIn(item, *in);
    s.items.insert(s.items.begin() + static_cast<std::ptrdiff_t>(at), item);
    // With nothing selected, the insertion selects tab 0, which need not be the new one. Otherwise
    // an insertion at or before the selected tab moves its index up, so the same tab stays
    // selected: with tab 1 selected, inserting at 1 makes it 2.
    if (s.selected < 0)
        s.selected = 0;
    else if (static_cast<int>(at) <= s.selected)
        ++s.selected;
    if (s.focusItem >= static_cast<int>(at)) ++s.focusItem;
    InvalidateRect(tabs, nullptr, TRUE);
    return static_cast<LRESULT>(at);
}

LRESULT DeleteItem(HWND tabs, WPARAM index)
{
    if (!ValidIndex(tabs, index)) return FALSE;
    TabState& s = StateOf(tabs);
    const int i = static_cast<int>(index);
    s.items.erase(s.items.begin() + i);
    // Deleting the selected tab leaves no selection; no neighbour takes over. With tab 2 selected,
    // deleting tab 0 makes it 1, and deleting tab 3 changes nothing.
    if (s.selected == i)
        s.selected = -1;
    else if (s.selected > i)
        --s.selected;
    if (s.focusItem == i)
        s.focusItem = -1;
    else if (s.focusItem > i)
        --s.focusItem;
    InvalidateRect(tabs, nullptr, TRUE);
    return TRUE;
}

LRESULT DeleteAll(HWND tabs)
{
    TabState& s = StateOf(tabs);
    s.items.clear();
    s.selected = s.focusItem = -1;
    InvalidateRect(tabs, nullptr, TRUE);
    return TRUE;
}

LRESULT GetItem(HWND tabs, WPARAM index, LPARAM lParam)
{
    auto* out = reinterpret_cast<TCITEMW*>(lParam);
    if (!out || !ValidIndex(tabs, index)) return FALSE;
    const TabItem& item = StateOf(tabs).items[index];
    if (out->mask & TCIF_TEXT)
        qvplatform::comctl::CopyTextOut(item.text, out->pszText, out->cchTextMax);
    if (out->mask & TCIF_IMAGE) out->iImage = item.image;
    if (out->mask & TCIF_PARAM) out->lParam = item.param;
    if (out->mask & TCIF_STATE) out->dwState = item.state & out->dwStateMask;
    return TRUE;
}

LRESULT SetItem(HWND tabs, WPARAM index, LPARAM lParam)
{
    const auto* in = reinterpret_cast<const TCITEMW*>(lParam);
    if (!in || !ValidIndex(tabs, index)) return FALSE;
    CopyItemIn(StateOf(tabs).items[index], *in);
    InvalidateRect(tabs, nullptr, TRUE);
    return TRUE;
}

LRESULT GetItemRect(HWND tabs, WPARAM index, LPARAM lParam)
{
    auto* out = reinterpret_cast<RECT*>(lParam);
    if (!out || !ValidIndex(tabs, index)) return FALSE;
    *out = ItemRects(tabs)[index];
    return TRUE;
}

LRESULT SetSelection(HWND tabs, WPARAM index)
{
    TabState& s = StateOf(tabs);
    if (!ValidIndex(tabs, index)) return -1;
    const int previous = s.selected;
    s.selected = s.focusItem = static_cast<int>(index);
    InvalidateRect(tabs, nullptr, TRUE);
    return previous;
}

// The display area from the window's rectangle (larger = FALSE) or the
// window's rectangle that gives a display area (larger = TRUE).
LRESULT AdjustRect(HWND tabs, WPARAM larger, LPARAM lParam)
{
    auto* r = reinterpret_cast<RECT*>(lParam);
    if (!r) return 0;
    // In tab style the frame starts at RowHeight - 1, so kFrame below that is RowHeight + 3. With
    // a row of 25, a window rectangle of (0, 0, 200, 100) becomes (4, 28, 196, 96), or (0, 28,
    // 200, 100) for buttons; the opposite sign takes it back.
    const int top = Buttons(tabs) ? RowHeight(tabs) + 3 : RowHeight(tabs) + kFrame - 1;
    const int side = Buttons(tabs) ? 0 : kFrame;
    const int sign = larger ? -1 : 1;
    r->left += sign * side;
    r->right -= sign * side;
    r->top += sign * top;
    r->bottom -= sign * side;
    return 0;
}

int HitItem(HWND tabs, POINT at)
{
    const std::vector<RECT> rects = ItemRects(tabs);
    for (size_t i = 0; i < rects.size(); ++i) {
        const RECT& r = rects[i];
        // The vertical test starts at 0 rather than r.top, so the 2-unit strip into which the
        // selected tab rises counts as a hit. Horizontally the unselected bounds decide: where the
        // selected tab overlaps a neighbour, the hit goes to the neighbour.
        if (at.x >= r.left && at.x < r.right && at.y >= 0 && at.y < r.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

LRESULT HitTest(HWND tabs, LPARAM lParam)
{
    auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
    if (!info) return -1;
    const int item = HitItem(tabs, info->pt);
    info->flags = item < 0 ? TCHT_NOWHERE : TCHT_ONITEMLABEL;
    return item;
}

// The user picks a tab: the parent may refuse it. Stops touching the
// control once a notification has destroyed it.
void SelectByUser(HWND tabs, int index)
{
    // The hold keeps the state usable across the notifications below, whose handlers may destroy
    // the window. Picking the tab already selected ends here without a notification.
    auto hold = g_tabs.Hold(tabs);
    if (!hold || index == hold->selected) return;
    NMHDR header{};
    const LRESULT refused = qvplatform::comctl::Notify(tabs, TCN_SELCHANGING, &header);
    if (!g_tabs.Alive(tabs) || refused) return;
    // The parent may have deleted tabs while handling TCN_SELCHANGING, so the index is checked
    // against the present count before it is stored.
    if (index >= static_cast<int>(hold->items.size())) return;
    hold->selected = hold->focusItem = index;
    InvalidateRect(tabs, nullptr, TRUE);
    // Paints at once, so the new tab is on the screen before the parent's TCN_SELCHANGE handler
    // starts its work.
    UpdateWindow(tabs);
    header = NMHDR{};
    qvplatform::comctl::Notify(tabs, TCN_SELCHANGE, &header);
}

LRESULT SetFocusItem(HWND tabs, WPARAM index)
{
    // Takes the same way as a user's choice, so the parent can refuse it; an invalid index is
    // ignored.
    if (ValidIndex(tabs, index)) SelectByUser(tabs, static_cast<int>(index));
    return 0;
}

LRESULT MouseDown(HWND tabs, LPARAM lParam)
{
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // The tab is found before SetFocus, because the focus messages can run other windows' code,
    // which may even destroy this control; hence the IsWindow test afterwards.
    const int item = HitItem(tabs, at);
    if (!(StyleOf(tabs) & TCS_FOCUSNEVER) && GetFocus() != tabs) SetFocus(tabs);
    if (!IsWindow(tabs)) return 0;
    if (item >= 0) {
        NMHDR header{};
        SelectByUser(tabs, item);
        // NM_CLICK follows the selection change and is also sent when the tab was already selected
        // or the parent refused it.
        if (g_tabs.Alive(tabs)) qvplatform::comctl::Notify(tabs, NM_CLICK, &header);
    }
    return 0;
}

LRESULT KeyDown(HWND tabs, WPARAM key, LPARAM lParam)
{
    const TabState& s = StateOf(tabs);
    const int count = static_cast<int>(s.items.size());
    int to = s.selected;
    switch (key) {
    // The moves stop at the ends instead of wrapping: with three tabs and tab 2 selected, VK_RIGHT
    // gives min(2, 3) = 2 and nothing happens.
    case VK_LEFT: to = std::max(0, s.selected - 1); break;
    case VK_RIGHT: to = std::min(count - 1, s.selected + 1); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = count - 1; break;
    default: return DefWindowProcW(tabs, WM_KEYDOWN, key, lParam);
    }
    if (to >= 0 && to != s.selected) SelectByUser(tabs, to);
    return 0;
}

LRESULT FocusChanged(HWND tabs, bool focused)
{
    StateOf(tabs).focused = focused;
    InvalidateRect(tabs, nullptr, FALSE);
    return 0;
}

LRESULT DeselectAll(HWND tabs, WPARAM exceptCurrent)
{
    TabState& s = StateOf(tabs);
    for (size_t i = 0; i < s.items.size(); ++i)
        if (!exceptCurrent || static_cast<int>(i) != s.selected)
            s.items[i].state &= ~static_cast<DWORD>(TCIS_BUTTONPRESSED);
    InvalidateRect(tabs, nullptr, TRUE);
    return 0;
}

LRESULT SetItemSize(HWND tabs, LPARAM lParam)
{
    TabState& s = StateOf(tabs);
    // Measured before the new size is stored, since the message returns the first tab's old size,
    // width in the low word and height in the high word.
    const std::vector<RECT> rects = ItemRects(tabs);
    const LRESULT old =
        rects.empty() ? 0
                      : MAKELONG(rects[0].right - rects[0].left, rects[0].bottom - rects[0].top);
    // The width counts just when TCS_FIXEDWIDTH is set at this moment; otherwise 0 keeps the
    // widths measured. A zero height likewise returns to the height of the font.
    s.fixedWidth = (StyleOf(tabs) & TCS_FIXEDWIDTH) ? LOWORD(lParam) : 0;
    s.fixedHeight = HIWORD(lParam);
    InvalidateRect(tabs, nullptr, TRUE);
    return old;
}

void DrawItem(HWND tabs, HDC dc, int index, RECT r, bool selected)
{
    // Relies on Paint having selected the font and the transparent background mode in the DC.
    const TabState& s = StateOf(tabs);
    const TabItem& item = s.items[static_cast<size_t>(index)];
    const bool pressed = selected || (item.state & TCIS_BUTTONPRESSED);
    FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
    if (Buttons(tabs)) {
        DrawEdge(dc, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    } else {
        RECT edge = r;
        DrawEdge(dc, &edge, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT | BF_SOFT);
    }
    RECT text = r;
    if (s.images && item.image >= 0) {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(s.images, &cx, &cy);
        ImageList_Draw(s.images, item.image, dc, r.left + kPadding,
                       r.top + (r.bottom - r.top - cy) / 2, ILD_TRANSPARENT);
        text.left += cx + 3;
    }
    if (pressed && Buttons(tabs)) ++text.left, ++text.right, ++text.top, ++text.bottom;
    SetTextColor(dc, GetSysColor(IsWindowEnabled(tabs) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &text,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (s.focused && index == s.focusItem && !(StyleOf(tabs) & TCS_FOCUSNEVER)) {
        RECT focus = r;
        focus.left += 3, focus.top += 3, focus.right -= 3, focus.bottom -= 3;
        DrawFocusRect(dc, &focus);
    }
}

LRESULT Paint(HWND tabs)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(tabs, &ps);
    if (!dc) return 0;
    const TabState& s = StateOf(tabs);
    HGDIOBJ oldFont = SelectObject(dc, qvplatform::comctl::FontOrDefault(s.font));
    SetBkMode(dc, TRANSPARENT);
    RECT client;
    GetClientRect(tabs, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
    const std::vector<RECT> rects = ItemRects(tabs);
    if (Buttons(tabs)) {
        for (size_t i = 0; i < rects.size(); ++i)
            DrawItem(tabs, dc, static_cast<int>(i), rects[i], static_cast<int>(i) == s.selected);
    } else {
        // The frame is drawn before the tabs, which paint over its top edge. The selected tab
        // comes last, because it overlaps its neighbours by 2 units.
        RECT frame{client.left, RowHeight(tabs) - 1, client.right, client.bottom};
        DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT | BF_SOFT);
        for (size_t i = 0; i < rects.size(); ++i)
            if (static_cast<int>(i) != s.selected)
                DrawItem(tabs, dc, static_cast<int>(i), rects[i], false);
        if (s.selected >= 0 && s.selected < static_cast<int>(rects.size())) {
            // The selected tab stands out of the row and opens onto the frame.
            RECT r = rects[static_cast<size_t>(s.selected)];
            r.left -= kRowMargin;
            r.right += kRowMargin;
            r.top -= kRowMargin;
            // With a row of 25 the raised edge of the frame fills y 24 and 25. The tab's rectangle
            // now ends at 26, so its background covers both lines and no edge separates it from
            // the display area.
            r.bottom += 1;
            DrawItem(tabs, dc, s.selected, r, true);
        }
    }
    SelectObject(dc, oldFont);
    EndPaint(tabs, &ps);
    return 0;
}

LRESULT SetFont(HWND tabs, WPARAM font, LPARAM redraw)
{
    StateOf(tabs).font = reinterpret_cast<HFONT>(font);
    if (redraw) InvalidateRect(tabs, nullptr, TRUE);
    return 0;
}

LRESULT SetImages(HWND tabs, LPARAM images)
{
    TabState& s = StateOf(tabs);
    HIMAGELIST old = s.images;
    s.images = reinterpret_cast<HIMAGELIST>(images);
    InvalidateRect(tabs, nullptr, TRUE);
    return reinterpret_cast<LRESULT>(old);
}

LRESULT DlgCode(HWND tabs)
{
    // DLGC_WANTARROWS makes a dialog pass the arrow keys on to KeyDown instead of moving the focus
    // with them.
    return (StyleOf(tabs) & TCS_FOCUSNEVER) ? DLGC_STATIC : DLGC_WANTARROWS;
}

LRESULT Forget(HWND tabs, WPARAM wParam, LPARAM lParam)
{
    // WM_NCDESTROY is the last message a window receives, so no later handler needs the state.
    g_tabs.Forget(tabs);
    return DefWindowProcW(tabs, WM_NCDESTROY, wParam, lParam);
}

LRESULT CALLBACK TabControlProc(HWND tabs, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case TCM_GETITEMCOUNT: return static_cast<LRESULT>(StateOf(tabs).items.size());
    case TCM_INSERTITEMW: return InsertItem(tabs, wParam, lParam);
    case TCM_DELETEITEM: return DeleteItem(tabs, wParam);
    case TCM_DELETEALLITEMS: return DeleteAll(tabs);
    case TCM_GETITEMW: return GetItem(tabs, wParam, lParam);
    case TCM_SETITEMW: return SetItem(tabs, wParam, lParam);
    case TCM_GETITEMRECT: return GetItemRect(tabs, wParam, lParam);
    case TCM_GETCURSEL: return StateOf(tabs).selected;
    case TCM_SETCURSEL: return SetSelection(tabs, wParam);
    case TCM_GETCURFOCUS: return StateOf(tabs).focusItem;
    case TCM_SETCURFOCUS: return SetFocusItem(tabs, wParam);
    case TCM_ADJUSTRECT: return AdjustRect(tabs, wParam, lParam);
    case TCM_HITTEST: return HitTest(tabs, lParam);
    case TCM_GETROWCOUNT: return 1;
    case TCM_SETIMAGELIST: return SetImages(tabs, lParam);
    case TCM_GETIMAGELIST: return reinterpret_cast<LRESULT>(StateOf(tabs).images);
    case TCM_SETITEMSIZE: return SetItemSize(tabs, lParam);
    case TCM_DESELECTALL: return DeselectAll(tabs, wParam);
    // With CS_DBLCLKS the second press of a quick pair comes as WM_LBUTTONDBLCLK; it is treated
    // like the first, or fast clicking would lose selections.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return MouseDown(tabs, lParam);
    case WM_KEYDOWN: return KeyDown(tabs, wParam, lParam);
    case WM_GETDLGCODE: return DlgCode(tabs);
    case WM_SETFOCUS: return FocusChanged(tabs, true);
    case WM_KILLFOCUS: return FocusChanged(tabs, false);
    case WM_SETFONT: return SetFont(tabs, wParam, lParam);
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(qvplatform::comctl::FontOrDefault(StateOf(tabs).font));
    case WM_SIZE:
        InvalidateRect(tabs, nullptr, TRUE);
        return DefWindowProcW(tabs, message, wParam, lParam);
    // Paint fills the whole client area itself, so erasing first would just cause flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return Paint(tabs);
    case WM_NCDESTROY: return Forget(tabs, wParam, lParam);
    default: return DefWindowProcW(tabs, message, wParam, lParam);
    }
}

void RegisterTabControlClass()
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = TabControlProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = WC_TABCONTROLW;
    qvplatform::RegisterSystemClass(wc, 0);
}

// The initialiser runs during static initialisation and hands over the registration function; the
// variable itself is not read.
[[maybe_unused]] const bool g_registered =
    qvplatform::AddSystemClassProvider(&RegisterTabControlClass);

} // namespace
