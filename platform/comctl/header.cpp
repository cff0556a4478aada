// The "SysHeader32" class: the column headings above a list. Items carry a
// text, a width, a format, an image index and an application value, and are
// shown in their display order. Changes the user makes are offered to the
// parent first (HDN_ITEMCHANGINGW, HDN_BEGINTRACKW: a non-zero answer
// refuses them) and announced after; clicks on a heading of the button kind
// are told as HDN_ITEMCLICKW.
#include "platform/comctl/control_common.h"
#include "platform/user/control_state.h"
#include "platform/user/window_store.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// One heading. The defaults describe a left-aligned text heading of no width; an image of -1 means
// no picture is drawn.
struct HeaderItem
{
    std::u16string text;
    int width = 0;
    int format = HDF_LEFT | HDF_STRING;
    LPARAM param = 0;
    int image = -1;
};

// The state of one header window. `order` holds each index of `items` exactly once, and inserting,
// deleting and reordering must keep it so, since painting and hit testing index `items` through
// it. `pressed` and `tracking` are -1 when idle.
struct HeaderState
{
    std::vector<HeaderItem> items;
    std::vector<int> order; // display position -> item index
    HFONT font = nullptr;
    HIMAGELIST images = nullptr;
    int pressed = -1;  // the heading held down
    int tracking = -1; // the item whose divider is dragged
    // The client x where the drag began; with the width below it lets each move be computed from
    // the start, so rounding or clamping never accumulates.
    int trackStart = 0;
    int widthAtStart = 0;
};

qvplatform::ControlState<HeaderState> g_headers;

HeaderState& StateOf(HWND header)
{
    return g_headers.Of(header);
}

// Counted on both sides: a divider at x = 100 is taken from 96 to 104.
constexpr int kDividerSlack = 4; // how near a divider the pointer takes it

// The index comes as an unsigned WPARAM, so a caller's -1 arrives as a huge value; it is rejected
// like one past the end.
bool ValidIndex(HWND header, WPARAM index)
{
    return static_cast<INT_PTR>(index) >= 0 && index < StateOf(header).items.size();
}

// The rectangles of the items, by item index.
std::vector<RECT> ItemRects(HWND header)
{
    const HeaderState& s = StateOf(header);
    RECT client;
    GetClientRect(header, &client);
    std::vector<RECT> rects(s.items.size());
    // Positions add up in display order but are stored by item index. With widths 50 and 30 and
    // the order {1, 0}, item 1 spans 0 to 30 and item 0 spans 30 to 80. A negative width counts as
    // 0, so headings never run backwards.
    int x = 0;
    for (int index : s.order) {
        const int w = std::max(0, s.items[static_cast<size_t>(index)].width);
        rects[static_cast<size_t>(index)] = RECT{x, 0, x + w, client.bottom};
        x += w;
    }
    return rects;
}

// The height of the current font plus 6 pixels: a font 13 high gives 19. The old font is selected
// back before the DC is released.
int HeightOf(HWND header)
{
    HDC dc = GetDC(header);
    HGDIOBJ old = SelectObject(dc, qvplatform::comctl::FontOrDefault(StateOf(header).font));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(header, dc);
    return static_cast<int>(metrics.tmHeight) + 6;
}

// Takes over only the fields named in the mask, so the others keep their values. A text left to a
// callback is stored as empty. HDI_ORDER is not handled here because the position lives in the
// header's `order`, which the callers update.
void CopyIn(HeaderItem& item, const HDITEMW& in)
{
    if (in.mask & HDI_TEXT)
        item.text =
            qvplatform::comctl::TextFrom(in.pszText == LPSTR_TEXTCALLBACKW ? nullptr : in.pszText);
    if (in.mask & HDI_WIDTH) item.width = in.cxy;
    if (in.mask & HDI_FORMAT) item.format = in.fmt;
    if (in.mask & HDI_LPARAM) item.param = in.lParam;
    if (in.mask & HDI_IMAGE) item.image = in.iImage;
}

// Sends any of the header's notifications, not just the changing ones, and returns the parent's
// answer. `item` may be null where there is nothing to describe, as for a click. The parent gets
// the caller's own structure and can alter it before it is used.
LRESULT Changing(HWND header, UINT code, int index, HDITEMW* item)
{
    NMHEADERW n{};
    n.iItem = index;
    n.iButton = 0;
    n.pitem = item;
    return qvplatform::comctl::Notify(header, code, &n.hdr);
}

LRESULT InsertItem(HWND header, WPARAM where, LPARAM lParam)
{
    const auto* in = reinterpret_cast<const HDITEMW*>(lParam);
    if (!in || static_cast<INT_PTR>(where) < 0) return -1;
    HeaderState& s = StateOf(header);
    // An index past the end appends.
    const int at = static_cast<int>(std::min<size_t>(where, s.items.size()));
    HeaderItem item;
    CopyIn(item, *in);
    s.items.insert(s.items.begin() + at, item);
    // Items at or behind the new one have moved up by one, so their entries in `order` must follow
    // before the new index is added. Inserting at 1 into {2, 0, 1} first gives {3, 0, 2}.
    for (int& o : s.order)
        if (o >= at) ++o;
    // Without HDI_ORDER the new item takes the display position equal to its index, so the order
    // above becomes {3, 1, 0, 2}. A requested position is clamped to the ends.
    int position = at;
    if (in->mask & HDI_ORDER)
        position = std::clamp(in->iOrder, 0, static_cast<int>(s.order.size()));
    s.order.insert(s.order.begin() + std::min<int>(position, static_cast<int>(s.order.size())), at);
    InvalidateRect(header, nullptr, TRUE);
    return at;
}

LRESULT DeleteItem(HWND header, WPARAM index)
{
    if (!ValidIndex(header, index)) return FALSE;
    HeaderState& s = StateOf(header);
    const int i = static_cast<int>(index);
    s.items.erase(s.items.begin() + i);
    // The deleted index leaves `order` and the higher ones close the gap: deleting item 0 from {2,
    // 0, 1} leaves {2, 1}, which becomes {1, 0}.
    s.order.erase(std::remove(s.order.begin(), s.order.end(), i), s.order.end());
    for (int& o : s.order)
        if (o > i) --o;
    InvalidateRect(header, nullptr, TRUE);
    return TRUE;
}

// Fills only the fields the caller's mask asks for. The text is copied into the caller's buffer
// and cut to cchTextMax.
LRESULT GetItem(HWND header, WPARAM index, LPARAM lParam)
{
    auto* out = reinterpret_cast<HDITEMW*>(lParam);
    if (!out || !ValidIndex(header, index)) return FALSE;
    const HeaderState& s = StateOf(header);
    const HeaderItem& item = s.items[index];
    if (out->mask & HDI_TEXT)
        qvplatform::comctl::CopyTextOut(item.text, out->pszText, out->cchTextMax);
    if (out->mask & HDI_WIDTH) out->cxy = item.width;
    if (out->mask & HDI_FORMAT) out->fmt = item.format;
    if (out->mask & HDI_LPARAM) out->lParam = item.param;
    if (out->mask & HDI_IMAGE) out->iImage = item.image;
    // The display position is not stored with the item but found by searching `order`, which holds
    // every valid index once.
    if (out->mask & HDI_ORDER)
        out->iOrder = static_cast<int>(
            std::find(s.order.begin(), s.order.end(), static_cast<int>(index)) - s.order.begin());
    return TRUE;
}

LRESULT SetItem(HWND header, WPARAM index, LPARAM lParam)
{
    auto* in = reinterpret_cast<HDITEMW*>(lParam);
    if (!in || !ValidIndex(header, index)) return FALSE;
    auto hold = g_headers.Hold(header);
    const int i = static_cast<int>(index);
    // The parent runs its own code here: it may refuse, destroy the header or delete items. Hence
    // the check that the header is still alive, and the second index check before anything is
    // written.
    if (Changing(header, HDN_ITEMCHANGINGW, i, in) || !g_headers.Alive(header)) return FALSE;
    if (!ValidIndex(header, index)) return FALSE;
    // Copied only after the parent has answered, so any values it changed in the structure are the
    // ones stored.
    CopyIn(hold->items[index], *in);
    // The item is taken out before it is put back, so the position counts in the finished order:
    // moving item 0 to 2 in {0, 1, 2} gives {1, 2, 0}. A position out of range leaves the order
    // alone, while the other fields still change.
    if ((in->mask & HDI_ORDER) && in->iOrder >= 0 &&
        in->iOrder < static_cast<int>(hold->order.size())) {
        hold->order.erase(std::remove(hold->order.begin(), hold->order.end(), i),
                          hold->order.end());
        hold->order.insert(hold->order.begin() + in->iOrder, i);
    }
    InvalidateRect(header, nullptr, TRUE);
    Changing(header, HDN_ITEMCHANGEDW, i, in);
    return TRUE;
}

LRESULT GetItemRect(HWND header, WPARAM index, LPARAM lParam)
{
    auto* out = reinterpret_cast<RECT*>(lParam);
    if (!out || !ValidIndex(header, index)) return FALSE;
    *out = ItemRects(header)[index];
    return TRUE;
}

// The header takes the top of the rectangle it is given and says where.
LRESULT Layout(HWND header, LPARAM lParam)
{
    auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
    if (!layout || !layout->prc || !layout->pwpos) return FALSE;
    RECT& r = *layout->prc;
    // A hidden header asks for no height, which leaves the whole rectangle to the list below.
    const int height = (GetWindowLongW(header, GWL_STYLE) & HDS_HIDDEN) ? 0 : HeightOf(header);
    WINDOWPOS& p = *layout->pwpos;
    p.hwnd = header;
    p.hwndInsertAfter = nullptr;
    p.x = r.left;
    p.y = r.top;
    p.cx = r.right - r.left;
    p.cy = height;
    p.flags = SWP_NOZORDER | SWP_NOACTIVATE;
    // What remains of the rectangle is the caller's: from a top of 0 and a height of 19, the list
    // starts at 19. The header does not move itself; the caller applies the WINDOWPOS.
    r.top += height;
    return TRUE;
}

// The item under a client point, and whether the point lies on the divider
// at its right edge.
int HitItem(HWND header, POINT at, bool& onDivider)
{
    onDivider = false;
    const HeaderState& s = StateOf(header);
    const std::vector<RECT> rects = ItemRects(header);
    // Dividers are tried before headings, and from the last displayed item back. When a heading
    // has width 0 its divider falls on that of the heading before it; the later one wins, so a
    // collapsed column can be dragged open again.
    for (auto it = s.order.rbegin(); it != s.order.rend(); ++it) {
        const RECT& r = rects[static_cast<size_t>(*it)];
        if (std::abs(at.x - r.right) <= kDividerSlack && at.y >= 0 && at.y < r.bottom) {
            onDivider = true;
            return *it;
        }
    }
    // No divider is near, so the heading containing the point is taken. The right edge is
    // exclusive, so adjoining headings do not overlap, and a heading of width 0 is never found
    // here.
    for (int index : s.order) {
        const RECT& r = rects[static_cast<size_t>(index)];
        if (at.x >= r.left && at.x < r.right && at.y >= 0 && at.y < r.bottom) return index;
    }
    return -1;
}

// The item is both written to the structure and returned; -1 goes with HHT_NOWHERE. Points are in
// client coordinates.
LRESULT HitTest(HWND header, LPARAM lParam)
{
    auto* info = reinterpret_cast<HDHITTESTINFO*>(lParam);
    if (!info) return -1;
    bool divider = false;
    const int item = HitItem(header, info->pt, divider);
    info->iItem = item;
    info->flags = item < 0 ? HHT_NOWHERE : divider ? HHT_ONDIVIDER : HHT_ONHEADER;
    return item;
}

// With the order {2, 0, 1}, position 0 answers 2. A position out of range is answered unchanged.
LRESULT OrderToIndex(HWND header, WPARAM position)
{
    const HeaderState& s = StateOf(header);
    return position < s.order.size() ? s.order[position] : static_cast<LRESULT>(position);
}

LRESULT GetOrder(HWND header, WPARAM count, LPARAM lParam)
{
    const HeaderState& s = StateOf(header);
    auto* out = reinterpret_cast<int*>(lParam);
    // The count must match exactly, since it is the only statement of how large the caller's array
    // is.
    if (!out || count != s.order.size()) return FALSE;
    std::copy(s.order.begin(), s.order.end(), out);
    return TRUE;
}

LRESULT SetOrder(HWND header, WPARAM count, LPARAM lParam)
{
    HeaderState& s = StateOf(header);
    const auto* in = reinterpret_cast<const int*>(lParam);
    if (!in || count != s.items.size()) return FALSE;
    // Accepts only a permutation of the item indexes: sorted, it must read 0, 1, 2 and so on. {2,
    // 0, 1} passes; {0, 2, 2} fails at position 1. The current order is untouched until the check
    // succeeds.
    std::vector<int> order(in, in + count), sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < sorted.size(); ++i)
        if (sorted[i] != static_cast<int>(i)) return FALSE;
    s.order = order;
    InvalidateRect(header, nullptr, TRUE);
    return TRUE;
}

// Starts either a divider drag or a button press; MouseMove and MouseUp carry it on through
// `tracking` and `pressed`. A double click matters only on a divider; elsewhere it counts as
// another press, so fast clicks are not lost.
LRESULT MouseDown(HWND header, LPARAM lParam, bool doubleClick)
{
    bool divider = false;
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const int item = HitItem(header, at, divider);
    if (item < 0) return 0;
    auto hold = g_headers.Hold(header);
    if (divider) {
        if (doubleClick) {
            Changing(header, HDN_DIVIDERDBLCLICKW, item, nullptr);
            return 0;
        }
        HDITEMW now{};
        now.mask = HDI_WIDTH;
        now.cxy = hold->items[static_cast<size_t>(item)].width;
        // `tracking` is set only after the parent has agreed and the header has survived the call,
        // so a refused drag leaves no trace.
        if (Changing(header, HDN_BEGINTRACKW, item, &now) || !g_headers.Alive(header)) return 0;
        hold->tracking = item;
        hold->trackStart = at.x;
        // Taken from the structure the parent has seen, so a width it put there becomes the start
        // of the drag.
        hold->widthAtStart = now.cxy;
        // With the capture, moves and the button's release still arrive when the pointer leaves
        // the header.
        SetCapture(header);
        return 0;
    }
    // Without HDS_BUTTONS headings do not press, and so MouseUp sends no click for them.
    if (GetWindowLongW(header, GWL_STYLE) & HDS_BUTTONS) {
        hold->pressed = item;
        SetCapture(header);
        InvalidateRect(header, nullptr, TRUE);
    }
    return 0;
}

LRESULT MouseMove(HWND header, LPARAM lParam)
{
    auto hold = g_headers.Hold(header);
    if (!hold || hold->tracking < 0) return 0;
    const int item = hold->tracking;
    HDITEMW change{};
    change.mask = HDI_WIDTH;
    // The width at the start plus the distance moved: 100 wide, begun at x = 98 and now at 118,
    // gives 120. Dragging past the left edge stops at 0.
    change.cxy = std::max(0, hold->widthAtStart + GET_X_LPARAM(lParam) - hold->trackStart);
    if (Changing(header, HDN_TRACKW, item, &change) || !g_headers.Alive(header)) return 0;
    // Goes through the header's own message rather than setting the width directly, so the parent
    // also gets the item-changing and item-changed notifications, and SetItem checks the index
    // again in case the item was deleted during the drag.
    SendMessageW(header, HDM_SETITEMW, static_cast<WPARAM>(item),
                 reinterpret_cast<LPARAM>(&change));
    return 0;
}

LRESULT MouseUp(HWND header, LPARAM lParam)
{
    auto hold = g_headers.Hold(header);
    if (!hold) return 0;
    if (GetCapture() == header) ReleaseCapture();
    if (hold->tracking >= 0) {
        const int item = hold->tracking;
        // Cleared before the parent is told, so that messages arriving during the notification
        // find the drag over.
        hold->tracking = -1;
        HDITEMW now{};
        now.mask = HDI_WIDTH;
        // The item may have been deleted during the drag; the width is then reported as 0 instead
        // of being read past the end.
        if (item < static_cast<int>(hold->items.size()))
            now.cxy = hold->items[static_cast<size_t>(item)].width;
        Changing(header, HDN_ENDTRACKW, item, &now);
        return 0;
    }
    const int pressed = hold->pressed;
    hold->pressed = -1;
    if (pressed < 0) return 0;
    InvalidateRect(header, nullptr, TRUE);
    bool divider = false;
    // It is a click only if the button is released over the heading it went down on; releasing
    // elsewhere just lifts the heading.
    if (HitItem(header, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, divider) == pressed)
        Changing(header, HDN_ITEMCLICKW, pressed, nullptr);
    return 0;
}

LRESULT SetCursorShape(HWND header, WPARAM wParam, LPARAM lParam)
{
    // WM_SETCURSOR does not carry the pointer's position, so it is asked for and turned into
    // client coordinates.
    POINT at;
    GetCursorPos(&at);
    ScreenToClient(header, &at);
    bool divider = false;
    HitItem(header, at, divider);
    if (divider) {
        SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
        return TRUE;
    }
    // Away from a divider the default handling chooses the cursor, which lets the parent have its
    // say before the class arrow is used.
    return DefWindowProcW(header, WM_SETCURSOR, wParam, lParam);
}

void DrawItem(HWND header, HDC dc, int index, RECT r)
{
    const HeaderState& s = StateOf(header);
    const HeaderItem& item = s.items[static_cast<size_t>(index)];
    // The parent paints the whole heading, so nothing of the standard look is drawn. The item's
    // application value goes along as itemData.
    if (item.format & HDF_OWNERDRAW) {
        DRAWITEMSTRUCT d{};
        d.CtlType = ODT_HEADER;
        d.CtlID = static_cast<UINT>(GetDlgCtrlID(header));
        d.itemID = static_cast<UINT>(index);
        d.itemState = s.pressed == index ? ODS_SELECTED : 0;
        d.hwndItem = header;
        d.hDC = dc;
        d.rcItem = r;
        d.itemData = static_cast<ULONG_PTR>(item.param);
        SendMessageW(GetParent(header), WM_DRAWITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
        return;
    }
    FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
    RECT edge = r;
    DrawEdge(dc, &edge, s.pressed == index ? BDR_SUNKENOUTER : EDGE_RAISED, BF_RECT | BF_SOFT);
    RECT text{r.left + 6, r.top, r.right - 6, r.bottom};
    if (s.images && (item.format & HDF_IMAGE) && item.image >= 0) {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(s.images, &cx, &cy);
        // The picture is centred vertically: 16 high in a heading of 20, it starts 2 below the
        // top. The text then begins 3 pixels to its right.
        ImageList_Draw(s.images, item.image, dc, text.left, r.top + (r.bottom - r.top - cy) / 2,
                       ILD_TRANSPARENT);
        text.left += cx + 3;
    }
    if (item.format & (HDF_SORTUP | HDF_SORTDOWN)) {
        // A small triangle at the right shows the sort direction.
        const int cx = text.right - 4, cy = (r.top + r.bottom) / 2;
        const bool up = (item.format & HDF_SORTUP) != 0;
        // Four rows 1, 3, 5 and 7 pixels wide, starting at the tip: downwards from cy - 2 for up,
        // upwards from cy + 1 for down. The widest row ends at the text's right edge, and the 12
        // pixels taken off below leave a gap of 5 before it.
        for (int row = 0; row < 4; ++row) {
            const int y = up ? cy - 2 + row : cy + 1 - row;
            RECT line{cx - row, y, cx + row + 1, y + 1};
            FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
        }
        text.right -= 12;
    }
    const int justify = item.format & HDF_JUSTIFYMASK;
    const UINT align = justify == HDF_RIGHT    ? DT_RIGHT
                       : justify == HDF_CENTER ? DT_CENTER
                                               : DT_LEFT;
    // The label of a pressed heading moves one pixel right and down; this comes after the picture
    // and the triangle, which stay where they are.
    if (s.pressed == index) ++text.left, ++text.right, ++text.top, ++text.bottom;
    DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &text,
              align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

LRESULT Paint(HWND header)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(header, &ps);
    if (!dc) return 0;
    const HeaderState& s = StateOf(header);
    RECT client;
    GetClientRect(header, &client);
    // WM_ERASEBKGND is answered without erasing, so the whole client area is filled here,
    // including the part right of the last heading.
    FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
    HGDIOBJ oldFont = SelectObject(dc, qvplatform::comctl::FontOrDefault(s.font));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    const std::vector<RECT> rects = ItemRects(header);
    for (int index : s.order)
        DrawItem(header, dc, index, rects[static_cast<size_t>(index)]);
    SelectObject(dc, oldFont);
    EndPaint(header, &ps);
    return 0;
}

// Hands back the previous list and destroys neither, so both remain the caller's to free.
LRESULT SetImages(HWND header, LPARAM images)
{
    HeaderState& s = StateOf(header);
    HIMAGELIST old = s.images;
    s.images = reinterpret_cast<HIMAGELIST>(images);
    InvalidateRect(header, nullptr, TRUE);
    return reinterpret_cast<LRESULT>(old);
}

// WM_NCDESTROY is the last message a window gets, so the state is dropped here; dropping it
// earlier would let a later message ask for it again.
LRESULT Forget(HWND header, WPARAM wParam, LPARAM lParam)
{
    g_headers.Forget(header);
    return DefWindowProcW(header, WM_NCDESTROY, wParam, lParam);
}

LRESULT CALLBACK HeaderProc(HWND header, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case HDM_GETITEMCOUNT: return static_cast<LRESULT>(StateOf(header).items.size());
    case HDM_INSERTITEMW: return InsertItem(header, wParam, lParam);
    case HDM_DELETEITEM: return DeleteItem(header, wParam);
    case HDM_GETITEMW: return GetItem(header, wParam, lParam);
    case HDM_SETITEMW: return SetItem(header, wParam, lParam);
    case HDM_GETITEMRECT: return GetItemRect(header, wParam, lParam);
    case HDM_LAYOUT: return Layout(header, lParam);
    case HDM_HITTEST: return HitTest(header, lParam);
    case HDM_ORDERTOINDEX: return OrderToIndex(header, wParam);
    case HDM_GETORDERARRAY: return GetOrder(header, wParam, lParam);
    case HDM_SETORDERARRAY: return SetOrder(header, wParam, lParam);
    case HDM_SETIMAGELIST: return SetImages(header, lParam);
    case HDM_GETIMAGELIST: return reinterpret_cast<LRESULT>(StateOf(header).images);
    case WM_LBUTTONDOWN: return MouseDown(header, lParam, false);
    case WM_LBUTTONDBLCLK: return MouseDown(header, lParam, true);
    case WM_MOUSEMOVE: return MouseMove(header, lParam);
    case WM_LBUTTONUP: return MouseUp(header, lParam);
    case WM_SETCURSOR: return SetCursorShape(header, wParam, lParam);
    case WM_SETFONT:
        StateOf(header).font = reinterpret_cast<HFONT>(wParam);
        if (lParam) InvalidateRect(header, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        // Answers the font actually drawn with, so it is the default one when none was set.
        return reinterpret_cast<LRESULT>(qvplatform::comctl::FontOrDefault(StateOf(header).font));
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return Paint(header);
    case WM_NCDESTROY: return Forget(header, wParam, lParam);
    default: return DefWindowProcW(header, message, wParam, lParam);
    }
}

void RegisterHeaderClass()
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive at all. The redraw styles repaint
    // everything on a change of size, as the headings fill the client height.
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = HeaderProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = WC_HEADERW;
    qvplatform::RegisterSystemClass(wc, 0);
}

// Exists for its initialiser, which hands over the registration function during static
// initialisation; the value itself is not read.
[[maybe_unused]] const bool g_registered = qvplatform::AddSystemClassProvider(&RegisterHeaderClass);

} // namespace
