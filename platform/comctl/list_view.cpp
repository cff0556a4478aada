// The "SysListView32" class in report view: rows of cells under a
// "SysHeader32" child that holds the columns (their texts, widths and
// display order). Rows carry texts per column (or LPSTR_TEXTCALLBACKW,
// asked of the parent when shown or read), an application value, an image
// and the selection and focus states. Labels are edited in place with the
// layer's "Edit" control.
//
// The owner is told through WM_NOTIFY and may do anything from there,
// even delete rows or destroy the list: every path that notifies holds the
// list's record, and after each notice checks that the list is alive and
// that the row it works on is still there before touching either.
#include "platform/comctl/control_common.h"
#include "platform/text.h"
#include "platform/user/control_state.h"
#include "platform/user/scrollbar.h"
#include "platform/user/window_store.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using qvplatform::comctl::Colour;
using qvplatform::comctl::CopyTextOut;
using qvplatform::comctl::Notify;
using qvplatform::comctl::TextFrom;

// Rows are shared pointers so that code can keep one across a notice and find it again by
// identity. An index may mean another row once the parent has inserted, deleted or sorted.
struct Row
{
    // Grows together with `asked` in PutText, so both have one length. A sub-item past the end
    // reads as empty.
    std::vector<std::u16string> texts; // by sub-item
    std::vector<bool> asked;           // by sub-item: the text is LPSTR_TEXTCALLBACKW
    LPARAM param = 0;
    // LVIS_ bits. After insertion they change through ApplyState, which sends the notices and
    // keeps the focus on one row.
    UINT state = 0;
    int image = I_IMAGENONE;
};

using RowPtr = std::shared_ptr<Row>;

// Only what the header does not hold; widths, headings and display order are asked of the header
// by message. An entry here and the header item of the same index describe one column, so both
// must be inserted and deleted together.
struct ColumnInfo
{
    int subItem = 0;
    // The caller's full LVCFMT_ value, of which the header gets only the justification.
    int format = LVCFMT_LEFT;
};

// One record per list window, kept in g_lists. A function that may send a notice takes a Hold on
// it, so the memory stays valid even if the window is destroyed; Alive then tells whether the list
// may still be used.
struct ListState
{
    HWND header = nullptr;
    std::vector<ColumnInfo> columns; // by column index, as the header's items
    std::vector<RowPtr> rows;
    // Counts inserts and deletes, so that a sort can tell whether the rows
    // it ordered are still the rows of the list.
    std::uint64_t epoch = 0;
    DWORD exStyle = 0;
    HFONT font = nullptr;
    HIMAGELIST smallImages = nullptr, normalImages = nullptr, stateImages = nullptr;
    // CLR_DEFAULT stands for a system colour, which Colour looks up at each use.
    COLORREF background = CLR_DEFAULT, text = CLR_DEFAULT, textBackground = CLR_DEFAULT;
    int top = 0;  // the first row shown
    int left = 0; // the pixels scrolled sideways
    // The row from which a Shift selection extends, or -1. As it is an index, inserting, deleting
    // and sorting each have to adjust it.
    int mark = -1;
    HWND edit = nullptr;
    // Set and cleared together with `edit`. It is a row and not an index because rows may move
    // while the edit is open.
    RowPtr editRow;
    // True while EndEdit runs, so that a call from its own notices or from the edit's destruction
    // returns at once.
    bool ending = false;
    RowPtr slowClickRow; // the row a second click on its label will edit
    // True while the scroll bars are being set. Showing or hiding a bar resizes the client area,
    // and the WM_SIZE from that would otherwise start UpdateScrollBars again inside itself.
    bool adjusting = false;
};

qvplatform::ControlState<ListState> g_lists;

constexpr UINT_PTR kEditTimer = 0x4C56;
// Pixels left free before a text. An automatic column width adds it twice, 12 in all, while
// DrawCell uses 6 on the left and 3 on the right.
constexpr int kTextInset = 6;
// 67,108,864 rows; the most that LVM_SETITEMCOUNT will reserve room for.
constexpr WPARAM QV_LISTVIEW_MAX_ROWS = WPARAM(1) << 26;
// Cells are kept by sub-item; a sub-item past this is no column's.
constexpr int kMaxSubItems = 256;

// The reference does not keep the record alive. Code that goes on after a notice needs
// g_lists.Hold, or a fresh g_lists.Find tested for null.
ListState& StateOf(HWND list)
{
    return g_lists.Of(list);
}

DWORD StyleOf(HWND list)
{
    return static_cast<DWORD>(GetWindowLongW(list, GWL_STYLE));
}

int Count(const ListState& s)
{
    return static_cast<int>(s.rows.size());
}

// The signed cast refuses an index of -1, which arrives in a WPARAM as a huge unsigned number.
bool ValidRow(const ListState& s, WPARAM index)
{
    return static_cast<INT_PTR>(index) >= 0 && static_cast<size_t>(index) < s.rows.size();
}

// Where a row is now, looked for first where it was (`hint`), as a row
// usually stays where it was across a notification.
int IndexOf(const ListState& s, const RowPtr& row, int hint = -1)
{
    // A null row is in no list, so callers may pass an empty pointer and get -1.
    if (!row) return -1;
    if (hint >= 0 && hint < static_cast<int>(s.rows.size()) &&
        s.rows[static_cast<size_t>(hint)] == row)
        return hint;
    // Rows are compared by pointer, so two rows with equal contents are never confused.
    auto it = std::find(s.rows.begin(), s.rows.end(), row);
    return it == s.rows.end() ? -1 : static_cast<int>(it - s.rows.begin());
}

// ---- Geometry ------------------------------------------------------------------------------

int RowHeight(HWND list)
{
    const ListState& s = StateOf(list);
    HDC dc = GetDC(list);
    HGDIOBJ old = SelectObject(dc, qvplatform::comctl::FontOrDefault(s.font));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    int height = static_cast<int>(metrics.tmHeight) + 4;
    int cx = 0, cy = 0;
    // An image list that cannot give its size leaves the height to the text alone.
    if (s.smallImages && ImageList_GetIconSize(s.smallImages, &cx, &cy))
        height = std::max(height, cy + 1);
    return height;
}

// Zero when the header is hidden, as it is with LVS_NOCOLUMNHEADER; the rows then start at the top
// of the client area.
int HeaderHeight(HWND list)
{
    const ListState& s = StateOf(list);
    if (!s.header || !IsWindowVisible(s.header)) return 0;
    RECT r;
    GetWindowRect(s.header, &r);
    // A difference of screen coordinates, so the header's position does not matter.
    return r.bottom - r.top;
}

RECT BodyRect(HWND list)
{
    RECT client;
    GetClientRect(list, &client);
    // In a list lower than its header the body is empty rather than of negative height.
    client.top = std::min<LONG>(client.bottom, HeaderHeight(list));
    return client;
}

// Counts only rows that fit whole: a body of 105 with rows of 20 gives 5. The minimum of 1 lets
// paging and scrolling work in a list too low for one row.
int PerPage(HWND list)
{
    const RECT body = BodyRect(list);
    return std::max(1, static_cast<int>(body.bottom - body.top) / RowHeight(list));
}

// A column's place on screen: its index, sub-item and left and right edge
// in client coordinates.
struct Span
{
    int column;
    int subItem;
    int format;
    int left, right;
};

// Lists the columns from left to right as displayed, already shifted by the sideways scroll. With
// widths 100 and 50 and `left` 30 the spans are -30 to 70 and 70 to 120. Painting, hit tests and
// rectangles all start from this, so they agree.
std::vector<Span> Spans(HWND list)
{
    const ListState& s = StateOf(list);
    std::vector<Span> spans;
    const int n = static_cast<int>(s.columns.size());
    if (!s.header || n == 0) return spans;
    std::vector<int> order(static_cast<size_t>(n));
    // If the header does not give its order, the columns are taken in index order.
    if (!SendMessageW(s.header, HDM_GETORDERARRAY, static_cast<WPARAM>(n),
                      reinterpret_cast<LPARAM>(order.data())))
        for (int i = 0; i < n; ++i)
            order[static_cast<size_t>(i)] = i;
    int x = -s.left;
    for (int column : order) {
        // The header and `columns` are changed one after the other, so an index the list has no
        // entry for is skipped.
        if (column < 0 || column >= n) continue;
        HDITEMW item{};
        item.mask = HDI_WIDTH;
        SendMessageW(s.header, HDM_GETITEMW, static_cast<WPARAM>(column),
                     reinterpret_cast<LPARAM>(&item));
        const ColumnInfo& info = s.columns[static_cast<size_t>(column)];
        // A negative width counts as zero, so that a span's right edge is never before its left.
        spans.push_back({column, info.subItem, info.format, x, x + std::max(0, item.cxy)});
        x += std::max(0, item.cxy);
    }
    return spans;
}

// Adding `left` back undoes the shift made by Spans: 120 + 30 = 150. It must therefore be the same
// `left` the spans were made with.
int TotalWidth(const std::vector<Span>& spans, int left)
{
    return spans.empty() ? 0 : spans.back().right + left;
}

// The pointer is into `spans` and is good only as long as that vector. If two columns show one
// sub-item, the first from the left is found.
const Span* SpanOfSubItem(const std::vector<Span>& spans, int subItem)
{
    for (const Span& span : spans)
        if (span.subItem == subItem) return &span;
    return nullptr;
}

// Rows above the first one shown get a position above the body. With `top` 3 and rows of 20, row 5
// starts 40 below the body's top.
int RowTop(HWND list, int index)
{
    return static_cast<int>(BodyRect(list).top) + (index - StateOf(list).top) * RowHeight(list);
}

// The image's width and a gap of 2, or 0 when there is no usable small image list.
int ImageWidth(const ListState& s)
{
    int cx = 0, cy = 0;
    return s.smallImages && ImageList_GetIconSize(s.smallImages, &cx, &cy) ? cx + 2 : 0;
}

// The whole row across the columns, as shown.
RECT RowBounds(HWND list, int index, const std::vector<Span>& spans)
{
    const int top = RowTop(list, index);
    const ListState& s = StateOf(list);
    // Without columns the right edge is 0.
    const int right = spans.empty() ? 0 : spans.back().right;
    return RECT{-s.left, top, right, top + RowHeight(list)};
}

// ---- Layout and scrolling ---------------------------------------------------------------------

void UpdateScrollBars(HWND list)
{
    ListState& s = StateOf(list);
    // Setting a bar can bring this function back through WM_SIZE, and the flag ends that inner
    // call.
    if (s.adjusting || (StyleOf(list) & LVS_NOSCROLL)) return;
    s.adjusting = true;
    // The range ends at the last row and the page is PerPage, so the furthest position is Count -
    // PerPage, the limit SetTop keeps too. 100 rows at 10 a page give a range of 0 to 99 and a
    // last position of 90.
    SCROLLINFO v{sizeof v,
                 SIF_RANGE | SIF_PAGE | SIF_POS,
                 0,
                 std::max(0, Count(s) - 1),
                 static_cast<UINT>(PerPage(list)),
                 s.top,
                 0};
    SetScrollInfo(list, SB_VERT, &v, TRUE);
    RECT client;
    GetClientRect(list, &client);
    const int total = TotalWidth(Spans(list), s.left);
    // The same in pixels: columns 500 wide in a client area of 300 scroll up to 200, as in
    // SetLeft.
    SCROLLINFO h{sizeof h,
                 SIF_RANGE | SIF_PAGE | SIF_POS,
                 0,
                 std::max(0, total - 1),
                 static_cast<UINT>(std::max<LONG>(0, client.right)),
                 s.left,
                 0};
    SetScrollInfo(list, SB_HORZ, &h, TRUE);
    s.adjusting = false;
}

// The header sits at the top, moved left with the rows.
void LayOut(HWND list)
{
    ListState& s = StateOf(list);
    if (!s.header) return;
    RECT client;
    GetClientRect(list, &client);
    // HDM_LAYOUT does not move the header; it fills `place` with the position and height the
    // header wants within `client`.
    WINDOWPOS place{};
    HDLAYOUT layout{&client, &place};
    SendMessageW(s.header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
    const int total = TotalWidth(Spans(list), s.left);
    // The header starts at -left, so it needs that much more width to reach the right edge. At
    // `left` 50 and a width of 300 it is 350 wide, or as wide as the columns if they need more.
    const int width = std::max(place.cx + s.left, total);
    SetWindowPos(s.header, nullptr, -s.left, place.y, width, place.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// To be called after any change to the rows, columns or size that can alter the scroll ranges.
void Changed(HWND list)
{
    UpdateScrollBars(list);
    InvalidateRect(list, nullptr, TRUE);
}

void SetTop(HWND list, int top)
{
    ListState& s = StateOf(list);
    // The last page stays full where there are enough rows; with fewer rows than a page `top` can
    // only be 0.
    top = std::clamp(top, 0, std::max(0, Count(s) - PerPage(list)));
    // Returning here saves a full repaint when the list is already at its end.
    if (top == s.top) return;
    s.top = top;
    Changed(list);
}

void SetLeft(HWND list, int left)
{
    ListState& s = StateOf(list);
    RECT client;
    GetClientRect(list, &client);
    // The spans still carry the old shift, so the total is worked out with the old `left` before
    // it changes.
    const int total = TotalWidth(Spans(list), s.left);
    left = std::clamp(left, 0, std::max(0, total - static_cast<int>(client.right)));
    if (left == s.left) return;
    s.left = left;
    // LayOut reads `left`, so the header moves only after the new value is stored.
    LayOut(list);
    Changed(list);
}

LRESULT EnsureVisible(HWND list, WPARAM index)
{
    ListState& s = StateOf(list);
    if (!ValidRow(s, index)) return FALSE;
    const int i = static_cast<int>(index), page = PerPage(list);
    // Scrolls no further than needed: a row above becomes the first, and a row below becomes the
    // last whole one. Row 25 at 10 a page gives a top of 16.
    if (i < s.top)
        SetTop(list, i);
    else if (i >= s.top + page)
        SetTop(list, i - page + 1);
    return TRUE;
}

LRESULT Scroll(HWND list, WPARAM dx, LPARAM dy)
{
    ListState& s = StateOf(list);
    const int pixels = static_cast<int>(dy), height = RowHeight(list);
    // The vertical distance comes in pixels but the list scrolls by whole rows: with rows of 20,
    // 50 pixels make 2 rows. A distance below one row still moves by one, so a small request is
    // not lost.
    int rows = pixels / height;
    if (rows == 0 && pixels != 0) rows = pixels > 0 ? 1 : -1;
    SetTop(list, s.top + rows);
    // The cast through a signed type keeps a negative distance, which scrolls to the left.
    SetLeft(list, s.left + static_cast<int>(static_cast<INT_PTR>(dx)));
    return TRUE;
}

// ---- Texts ------------------------------------------------------------------------------------

// The text of a cell; asked of the parent when the row keeps none.
std::u16string CellText(HWND list, int index, int subItem)
{
    ListState& s = StateOf(list);
    if (!ValidRow(s, static_cast<WPARAM>(index)) || subItem < 0) return {};
    // The pointer is copied, as the notice below may take the row out of the list.
    RowPtr row = s.rows[static_cast<size_t>(index)];
    const size_t sub = static_cast<size_t>(subItem);
    // A text the row keeps is returned without a notice. Only callback cells reach the parent, and
    // after those the caller must check again that the list and the row are there.
    if (sub >= row->asked.size() || !row->asked[sub])
        return sub < row->texts.size() ? row->texts[sub] : std::u16string();
    auto hold = g_lists.Hold(list);
    WCHAR buffer[QV_LISTVIEW_TEXT_MAX + 1] = {};
    NMLVDISPINFOW info{};
    info.item.mask = LVIF_TEXT;
    info.item.iItem = index;
    info.item.iSubItem = subItem;
    info.item.pszText = buffer;
    // The room given includes the terminating null.
    info.item.cchTextMax = QV_LISTVIEW_TEXT_MAX + 1;
    info.item.lParam = row->param;
    Notify(list, LVN_GETDISPINFOW, &info.hdr);
    // A parent that leaves the callback marker in place has no text to give, and the marker must
    // not be read as a string.
    if (!info.item.pszText || info.item.pszText == LPSTR_TEXTCALLBACKW) return {};
    // The parent may either fill the buffer or point pszText at a string of its own; both are
    // accepted.
    std::u16string text =
        info.item.pszText == buffer ? std::u16string(buffer) : TextFrom(info.item.pszText);
    if (text.size() > QV_LISTVIEW_TEXT_MAX) text.resize(QV_LISTVIEW_TEXT_MAX);
    return text;
}

// The caller must have refused a negative sub-item. SetItem and SetItemText also refuse one of 256
// or more, which bounds how far the vectors can be made to grow.
void PutText(Row& row, int subItem, LPCWSTR text)
{
    const size_t sub = static_cast<size_t>(subItem);
    if (row.texts.size() <= sub) row.texts.resize(sub + 1), row.asked.resize(sub + 1);
    // Tested before the text is read, because LPSTR_TEXTCALLBACKW is a marker value and not a
    // pointer to characters.
    row.asked[sub] = text == LPSTR_TEXTCALLBACKW;
    row.texts[sub] = row.asked[sub] ? std::u16string() : TextFrom(text);
    // The limit lets a stored text fit the buffers of QV_LISTVIEW_TEXT_MAX + 1 used for editing.
    if (row.texts[sub].size() > QV_LISTVIEW_TEXT_MAX) row.texts[sub].resize(QV_LISTVIEW_TEXT_MAX);
}

// ---- States ------------------------------------------------------------------------------------

// Gives the row at `index` the state bits of `mask` from `state`, telling
// the parent before (LVN_ITEMCHANGING may refuse) and after. False when the
// list was destroyed meanwhile.
bool ApplyState(HWND list, int index, UINT state, UINT mask)
{
    std::shared_ptr<ListState> hold = g_lists.Hold(list);
    // An index without a row changes nothing but is no sign of a lost list, so the result then is
    // true.
    if (!hold || !ValidRow(*hold, static_cast<WPARAM>(index))) return static_cast<bool>(hold);
    RowPtr row = hold->rows[static_cast<size_t>(index)];
    // Only bits in `mask` change. From focused (1), state 2 with mask 2 gives 3.
    const UINT old = row->state, now = (old & ~mask) | (state & mask);
    // Nothing to change means no notices, so setting a state again is silent.
    if (old == now) return true;
    NMLISTVIEW n{};
    n.iItem = index;
    n.uNewState = now;
    n.uOldState = old;
    n.uChanged = LVIF_STATE;
    n.lParam = row->param;
    // A refusal leaves the row alone; the result still says only whether the list is there.
    if (Notify(list, LVN_ITEMCHANGING, &n.hdr)) return g_lists.Alive(list);
    if (!g_lists.Alive(list)) return false;
    // Worked out again from the row's present state and not taken from `now`, as the handler may
    // have changed other bits during the notice.
    row->state = (row->state & ~mask) | (state & mask);
    // The handler may have moved the row, so the second notice gives its new index; a row deleted
    // meanwhile gets none.
    const int at = IndexOf(*hold, row, index);
    if (at < 0) return true;
    if ((now & LVIS_FOCUSED) && !(old & LVIS_FOCUSED)) {
        // One row has the focus: it leaves the one that had it.
        for (size_t i = 0; i < hold->rows.size(); ++i)
            if (hold->rows[i] != row && (hold->rows[i]->state & LVIS_FOCUSED))
                hold->rows[i]->state &= ~LVIS_FOCUSED;
    }
    InvalidateRect(list, nullptr, TRUE);
    NMLISTVIEW after{};
    after.iItem = at;
    after.uNewState = row->state;
    after.uOldState = old;
    after.uChanged = LVIF_STATE;
    after.lParam = row->param;
    Notify(list, LVN_ITEMCHANGED, &after.hdr);
    return g_lists.Alive(list);
}

// Every row but `keep` loses its selection. False when the list went.
bool DeselectOthers(HWND list, const RowPtr& keep)
{
    // The list is looked up and its rows counted again on each turn, because each deselection
    // tells the parent, who may delete rows. A null `keep` deselects every row, as a click beside
    // the rows does.
    for (int i = 0;; ++i) {
        ListState* s = g_lists.Find(list);
        if (!s) return false;
        if (i >= Count(*s)) return true;
        if (s->rows[static_cast<size_t>(i)] == keep ||
            !(s->rows[static_cast<size_t>(i)]->state & LVIS_SELECTED))
            continue;
        if (!ApplyState(list, i, 0, LVIS_SELECTED)) return false;
    }
}

LRESULT SetItemState(HWND list, WPARAM index, LPARAM lParam)
{
    const auto* in = reinterpret_cast<const LVITEMW*>(lParam);
    if (!in) return FALSE;
    // Copied first, because the sender's structure is not looked at again once notices have gone
    // out.
    const UINT state = in->state, mask = in->stateMask;
    // Index -1 addresses all the rows. The focus bit is left out of the mask, as only one row can
    // have it.
    if (static_cast<INT_PTR>(index) == -1) {
        for (int i = 0;; ++i) {
            ListState* s = g_lists.Find(list);
            if (!s || i >= Count(*s)) break;
            if (!ApplyState(list, i, state, mask & ~LVIS_FOCUSED)) break;
        }
        return TRUE;
    }
    ListState& s = StateOf(list);
    if (!ValidRow(s, index)) return FALSE;
    const int i = static_cast<int>(index);
    // Under LVS_SINGLESEL the others are deselected before the new row is selected. This is needed
    // only when the call sets the bit, not when it clears it.
    if ((StyleOf(list) & LVS_SINGLESEL) && (mask & state & LVIS_SELECTED))
        if (!DeselectOthers(list, s.rows[index])) return TRUE;
    ApplyState(list, i, state, mask);
    return TRUE;
}

// The search leaves out `start` itself, so passing back the last result walks through all matches;
// -1 begins at row 0.
LRESULT GetNextItem(HWND list, WPARAM start, LPARAM flags)
{
    const ListState& s = StateOf(list);
    // With neither flag `want` is 0 and every row matches, which gives simply the next row. With
    // both, a row must have both states.
    const UINT want = static_cast<UINT>(flags) & (LVNI_FOCUSED | LVNI_SELECTED);
    const bool up = (flags & LVNI_ABOVE) != 0;
    const int from = static_cast<int>(static_cast<INT_PTR>(start));
    auto matches = [&](int i) { return (s.rows[static_cast<size_t>(i)]->state & want) == want; };
    if (up) {
        // A start past the end is pulled back to the count, so the upward search then begins at
        // the last row.
        for (int i = std::min(from, Count(s)) - 1; i >= 0; --i)
            if (matches(i)) return i;
        return -1;
    }
    for (int i = std::max(-1, from) + 1; i < Count(s); ++i)
        if (matches(i)) return i;
    return -1;
}

LRESULT SelectedCount(HWND list)
{
    const ListState& s = StateOf(list);
    return std::count_if(s.rows.begin(), s.rows.end(),
                         [](const RowPtr& r) { return (r->state & LVIS_SELECTED) != 0; });
}

// ---- Rows --------------------------------------------------------------------------------------

LRESULT InsertItem(HWND list, LPARAM lParam)
{
    const auto* in = reinterpret_cast<const LVITEMW*>(lParam);
    // Only a whole row can be inserted; texts of further sub-items are set afterwards.
    if (!in || in->iSubItem != 0 || in->iItem < 0) return -1;
    ListState& s = StateOf(list);
    auto row = std::make_shared<Row>();
    // Done even without a text, so that each row has an entry 0 in `texts` and `asked`. The sorted
    // insert below reads both without a check.
    PutText(*row, 0, (in->mask & LVIF_TEXT) ? in->pszText : nullptr);
    if (in->mask & LVIF_PARAM) row->param = in->lParam;
    if (in->mask & LVIF_IMAGE) row->image = in->iImage;
    // A new row takes its states directly, with no state notices.
    if (in->mask & LVIF_STATE) row->state = in->state & in->stateMask;
    // A position past the end appends, so a large iItem is a valid way to add at the end.
    int at = std::min(in->iItem, Count(s));
    const DWORD sorted = StyleOf(list) & (LVS_SORTASCENDING | LVS_SORTDESCENDING);
    // A callback text is not known here, so such a row stays at the position asked for.
    if (sorted && !row->asked[0]) {
        // A sorted list puts the row after the rows whose texts come first.
        const bool down = (sorted & LVS_SORTDESCENDING) != 0;
        const std::u16string& text = row->texts[0];
        at = 0;
        while (at < Count(s)) {
            const Row& other = *s.rows[static_cast<size_t>(at)];
            // CompareStringW answers 1, 2 or 3, and taking away CSTR_EQUAL (2) turns this into -1,
            // 0 or 1.
            const int order = CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, text.c_str(),
                                             static_cast<int>(text.size()), other.texts[0].c_str(),
                                             static_cast<int>(other.texts[0].size())) -
                              CSTR_EQUAL;
            // Equal texts are passed over, so a new row lands after its equals: "b" into a, b, c
            // goes to index 2.
            if (down ? order > 0 : order < 0) break;
            ++at;
        }
    }
    s.rows.insert(s.rows.begin() + at, row);
    ++s.epoch;
    // The mark stays on its row, which has just moved down by one.
    if (s.mark >= at) ++s.mark;
    Changed(list);
    // The row is in place before the parent hears of it, so the parent can read it from the
    // notice.
    auto hold = g_lists.Hold(list);
    NMLISTVIEW n{};
    n.iItem = at;
    n.lParam = row->param;
    Notify(list, LVN_INSERTITEM, &n.hdr);
    return at;
}

// Takes the application value and not the row, so that DeleteAllItems can use it for rows that
// have already left the list.
void TellDeleted(HWND list, int index, LPARAM param)
{
    NMLISTVIEW n{};
    n.iItem = index;
    n.lParam = param;
    Notify(list, LVN_DELETEITEM, &n.hdr);
}

void EndEdit(HWND list, bool cancel);

LRESULT DeleteItem(HWND list, WPARAM index)
{
    auto hold = g_lists.Hold(list);
    if (!ValidRow(*hold, index)) return FALSE;
    RowPtr row = hold->rows[index];
    // The label edit is cancelled while its row still exists. This notifies the parent, so the row
    // has to be looked up again afterwards.
    if (hold->editRow == row) EndEdit(list, true);
    // The parent is told while the row is still there, so that it can read it.
    const int at = IndexOf(*hold, row, static_cast<int>(index));
    if (at < 0) return FALSE;
    TellDeleted(list, at, row->param);
    if (!g_lists.Alive(list)) return TRUE;
    // The parent may have deleted this very row during the notice; then there is nothing left to
    // erase.
    const int now = IndexOf(*hold, row, at);
    if (now < 0) return TRUE;
    hold->rows.erase(hold->rows.begin() + now);
    ++hold->epoch;
    // A mark on the deleted row is dropped, and one further down follows its row up.
    if (hold->mark == now)
        hold->mark = -1;
    else if (hold->mark > now)
        --hold->mark;
    if (hold->slowClickRow == row) hold->slowClickRow.reset();
    // `top` is clamped directly, as SetTop would skip the repaint when it stays the same, and
    // Changed below is needed in any case.
    hold->top = std::clamp(hold->top, 0, std::max(0, Count(*hold) - PerPage(list)));
    Changed(list);
    return TRUE;
}

// The parent hears LVN_DELETEALLITEMS; unless it answers non-zero it hears
// LVN_DELETEITEM once for each row. The rows leave the list first, so that
// a parent deleting or inserting rows from these notices can neither have
// a row told twice nor skipped.
LRESULT DeleteAllItems(HWND list)
{
    auto hold = g_lists.Hold(list);
    EndEdit(list, true);
    // Ending the edit notifies the parent, who may have destroyed the list.
    if (!g_lists.Alive(list)) return TRUE;
    std::vector<RowPtr> gone;
    // The swap leaves the list empty while `gone` keeps the rows alive until all notices are sent.
    gone.swap(hold->rows);
    ++hold->epoch;
    hold->mark = -1;
    hold->top = 0;
    hold->slowClickRow.reset();
    if (IsWindow(list)) Changed(list);
    if (gone.empty()) return TRUE;
    NMLISTVIEW all{};
    all.iItem = -1;
    // A non-zero answer says that the parent does not want a notice for each row.
    if (Notify(list, LVN_DELETEALLITEMS, &all.hdr)) return TRUE;
    for (size_t i = 0; i < gone.size(); ++i) {
        if (!g_lists.Alive(list) && !IsWindow(list)) break;
        // The index is the one the row had before the list was emptied.
        TellDeleted(list, static_cast<int>(i), gone[i]->param);
    }
    return TRUE;
}

LRESULT GetItem(HWND list, LPARAM lParam)
{
    auto* out = reinterpret_cast<LVITEMW*>(lParam);
    ListState& s = StateOf(list);
    if (!out || !ValidRow(s, static_cast<WPARAM>(out->iItem)) || out->iSubItem < 0) return FALSE;
    // Held by pointer because asking for the text can notify the parent; the fields below then
    // still come from the row first asked for.
    RowPtr row = s.rows[static_cast<size_t>(out->iItem)];
    if (out->mask & LVIF_TEXT) {
        const std::u16string text = CellText(list, out->iItem, out->iSubItem);
        CopyTextOut(text, out->pszText, out->cchTextMax);
    }
    // Value, image and state belong to the row as a whole and are given only with sub-item 0.
    if (out->iSubItem == 0) {
        if (out->mask & LVIF_PARAM) out->lParam = row->param;
        if (out->mask & LVIF_IMAGE) out->iImage = row->image;
        // The caller gets just the state bits named in its stateMask.
        if (out->mask & LVIF_STATE) out->state = row->state & out->stateMask;
        // Rows keep no indent, so it is reported as 0.
        if (out->mask & LVIF_INDENT) out->iIndent = 0;
    }
    return TRUE;
}

LRESULT SetItem(HWND list, LPARAM lParam)
{
    const auto* in = reinterpret_cast<const LVITEMW*>(lParam);
    ListState& s = StateOf(list);
    if (!in || !ValidRow(s, static_cast<WPARAM>(in->iItem)) || in->iSubItem < 0 ||
        in->iSubItem >= kMaxSubItems)
        return FALSE;
    RowPtr row = s.rows[static_cast<size_t>(in->iItem)];
    // Text, value and image are stored before the state, so that a parent told of the state change
    // reads the new contents.
    if (in->mask & LVIF_TEXT) PutText(*row, in->iSubItem, in->pszText);
    if (in->iSubItem == 0) {
        if (in->mask & LVIF_PARAM) row->param = in->lParam;
        if (in->mask & LVIF_IMAGE) row->image = in->iImage;
    }
    // Done before ApplyState, whose notices may end the list.
    InvalidateRect(list, nullptr, TRUE);
    if (in->iSubItem == 0 && (in->mask & LVIF_STATE))
        ApplyState(list, in->iItem, in->state, in->stateMask);
    return TRUE;
}

LRESULT SetItemText(HWND list, WPARAM index, LPARAM lParam)
{
    const auto* in = reinterpret_cast<const LVITEMW*>(lParam);
    ListState& s = StateOf(list);
    if (!in || !ValidRow(s, index) || in->iSubItem < 0 || in->iSubItem >= kMaxSubItems)
        return FALSE;
    // This message is about the text alone, so the structure's mask is not looked at.
    PutText(*s.rows[index], in->iSubItem, in->pszText);
    InvalidateRect(list, nullptr, TRUE);
    return TRUE;
}

LRESULT GetItemText(HWND list, WPARAM index, LPARAM lParam)
{
    auto* out = reinterpret_cast<LVITEMW*>(lParam);
    if (!out || !ValidRow(StateOf(list), index) || out->iSubItem < 0) return 0;
    return CopyTextOut(CellText(list, static_cast<int>(index), out->iSubItem), out->pszText,
                       out->cchTextMax);
}

// Rows after `start` (-1: all) by application value or by text ignoring
// case; the texts are read as the list holds them now.
LRESULT FindItem(HWND list, WPARAM start, LPARAM lParam)
{
    const auto* find = reinterpret_cast<const LVFINDINFOW*>(lParam);
    if (!find) return -1;
    auto hold = g_lists.Hold(list);
    const int n = Count(*hold);
    // The search begins after `start`: 4 gives 5, and -1 gives 0.
    const int first = std::max(-1, static_cast<int>(static_cast<INT_PTR>(start))) + 1;
    const std::u16string wanted = TextFrom(find->psz);
    auto matches = [&](int i) {
        // A search by application value ignores the text flags and asks the parent for no texts.
        if (find->flags & LVFI_PARAM)
            return hold->rows[static_cast<size_t>(i)]->param == find->lParam;
        if (!(find->flags & (LVFI_STRING | LVFI_PARTIAL | LVFI_SUBSTRING))) return false;
        const std::u16string text = CellText(list, i, 0);
        // Reading a callback text may have destroyed the list or removed rows, and then the text
        // no longer counts.
        if (!g_lists.Alive(list) || i >= Count(*hold)) return false;
        const bool partial = (find->flags & (LVFI_PARTIAL | LVFI_SUBSTRING)) != 0;
        // A partial search compares just the beginning: for "rep" against "Report", min(6, 3) = 3
        // units are compared. LVFI_SUBSTRING is treated the same way.
        const int units =
            static_cast<int>(partial ? std::min(text.size(), wanted.size()) : text.size());
        // A text shorter than the one sought cannot begin with it.
        if (partial && text.size() < wanted.size()) return false;
        return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, text.c_str(), units,
                              wanted.c_str(), static_cast<int>(wanted.size())) == CSTR_EQUAL;
    };
    // Bounded by both the count at the start and the present one, so rows deleted by the parent
    // during the search are not read.
    for (int i = first; i < n && i < Count(*hold); ++i)
        if (matches(i)) return i;
    // The second pass runs from row 0 up to and including the start row, so no row is tried twice
    // unless rows move meanwhile.
    if (find->flags & LVFI_WRAP)
        for (int i = 0; i < std::min(first, Count(*hold)); ++i)
            if (matches(i)) return i;
    return -1;
}

// Orders the rows by the owner's comparison of their application values.
// The comparison sees the values taken before the sort, and the rows stay
// as they were until it ends, so that the owner reading the list from its
// comparison reads it unchanged. Rows inserted or deleted meanwhile make
// the order found stale: the list then keeps its rows as they are.
LRESULT SortItems(HWND list, WPARAM sortParam, LPARAM lParam)
{
    auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
    if (!compare) return FALSE;
    auto hold = g_lists.Hold(list);
    // An open edit is finished with its text kept, before the rows move under it.
    EndEdit(list, false);
    if (!g_lists.Alive(list)) return FALSE;
    // A sort started from inside this one's comparison changes the epoch too,
    // so that the outer sort does not apply an order of rows moved since.
    const std::uint64_t epoch = ++hold->epoch;
    // Sorting these small copies leaves hold->rows untouched while the owner's comparison runs;
    // `index` tells which row each entry stands for.
    struct Entry
    {
        LPARAM param;
        std::uint32_t index;
    };
    std::vector<Entry> entries(hold->rows.size());
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i] = {hold->rows[i]->param, static_cast<std::uint32_t>(i)};
    const LPARAM extra = static_cast<LPARAM>(sortParam);
    qvplatform::comctl::MergeSortItems(
        entries, [&](const Entry& a, const Entry& b) { return compare(a.param, b.param, extra); });
    // Tested before any row is moved. The indices in `entries` fit only the rows as they were when
    // the sort began.
    if (!g_lists.Alive(list) || hold->epoch != epoch) return FALSE;
    // The mark is remembered as a row, because its index means another row after the sort.
    const RowPtr marked = hold->mark >= 0 && hold->mark < Count(*hold)
                              ? hold->rows[static_cast<size_t>(hold->mark)]
                              : nullptr;
    std::vector<RowPtr> sorted(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        sorted[i] = std::move(hold->rows[entries[i].index]);
    hold->rows.swap(sorted);
    hold->mark = IndexOf(*hold, marked);
    InvalidateRect(list, nullptr, TRUE);
    return TRUE;
}

// ---- Columns -----------------------------------------------------------------------------------

int HeaderFormat(int format)
{
    // The justification values are the same for list columns and header items, so those bits pass
    // through. HDF_STRING makes the header show the text.
    return (format & LVCFMT_JUSTIFYMASK) | HDF_STRING;
}

LRESULT InsertColumn(HWND list, WPARAM where, LPARAM lParam)
{
    const auto* in = reinterpret_cast<const LVCOLUMNW*>(lParam);
    ListState& s = StateOf(list);
    if (!in || !s.header || static_cast<INT_PTR>(where) < 0) return -1;
    // A position past the last column appends.
    const int at = static_cast<int>(std::min<size_t>(where, s.columns.size()));
    HDITEMW item{};
    item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
    item.pszText = (in->mask & LVCF_TEXT) ? in->pszText : const_cast<LPWSTR>(u"");
    item.cxy = (in->mask & LVCF_WIDTH) ? in->cx : 0;
    item.fmt = HeaderFormat((in->mask & LVCF_FMT) ? in->fmt : LVCFMT_LEFT);
    if (in->mask & LVCF_ORDER) item.mask |= HDI_ORDER, item.iOrder = in->iOrder;
    // The header goes first. If it refuses, `columns` has not been touched and the two still
    // match.
    if (SendMessageW(s.header, HDM_INSERTITEMW, static_cast<WPARAM>(at),
                     reinterpret_cast<LPARAM>(&item)) < 0)
        return -1;
    ColumnInfo info;
    // Without a sub-item given, the column shows the one equal to its position.
    info.subItem = (in->mask & LVCF_SUBITEM) ? std::max(0, in->iSubItem) : at;
    info.format = (in->mask & LVCF_FMT) ? in->fmt : LVCFMT_LEFT;
    s.columns.insert(s.columns.begin() + at, info);
    LayOut(list);
    Changed(list);
    return at;
}

// A valid column implies a header, as InsertColumn adds none without it; callers therefore send to
// s.header without a check.
bool ValidColumn(const ListState& s, WPARAM column)
{
    return static_cast<INT_PTR>(column) >= 0 && static_cast<size_t>(column) < s.columns.size();
}

LRESULT DeleteColumn(HWND list, WPARAM column)
{
    ListState& s = StateOf(list);
    if (!ValidColumn(s, column)) return FALSE;
    SendMessageW(s.header, HDM_DELETEITEM, column, 0);
    // Only the column goes. The rows keep their texts, and the other columns keep their sub-items,
    // so no cell changes its column.
    s.columns.erase(s.columns.begin() + static_cast<std::ptrdiff_t>(column));
    LayOut(list);
    Changed(list);
    return TRUE;
}

LRESULT GetColumn(HWND list, WPARAM column, LPARAM lParam)
{
    auto* out = reinterpret_cast<LVCOLUMNW*>(lParam);
    ListState& s = StateOf(list);
    if (!out || !ValidColumn(s, column)) return FALSE;
    HDITEMW item{};
    item.mask = HDI_WIDTH | HDI_ORDER | ((out->mask & LVCF_TEXT) ? HDI_TEXT : 0);
    // The caller's buffer is handed on, so the header writes the heading straight into it.
    item.pszText = out->pszText;
    item.cchTextMax = out->cchTextMax;
    SendMessageW(s.header, HDM_GETITEMW, column, reinterpret_cast<LPARAM>(&item));
    if (out->mask & LVCF_WIDTH) out->cx = item.cxy;
    // Format and sub-item come from the list's own entry, since the header has only the
    // justification and no sub-item.
    if (out->mask & LVCF_FMT) out->fmt = s.columns[column].format;
    if (out->mask & LVCF_SUBITEM) out->iSubItem = s.columns[column].subItem;
    if (out->mask & LVCF_ORDER) out->iOrder = item.iOrder;
    return TRUE;
}

LRESULT SetColumn(HWND list, WPARAM column, LPARAM lParam)
{
    const auto* in = reinterpret_cast<const LVCOLUMNW*>(lParam);
    ListState& s = StateOf(list);
    if (!in || !ValidColumn(s, column)) return FALSE;
    HDITEMW item{};
    if (in->mask & LVCF_TEXT) item.mask |= HDI_TEXT, item.pszText = in->pszText;
    if (in->mask & LVCF_WIDTH) item.mask |= HDI_WIDTH, item.cxy = in->cx;
    if (in->mask & LVCF_FMT) {
        item.mask |= HDI_FORMAT, item.fmt = HeaderFormat(in->fmt);
        // The full format is kept for drawing the cells, while the header gets the reduced one.
        s.columns[column].format = in->fmt;
    }
    if (in->mask & LVCF_SUBITEM) s.columns[column].subItem = std::max(0, in->iSubItem);
    SendMessageW(s.header, HDM_SETITEMW, column, reinterpret_cast<LPARAM>(&item));
    // A new width can alter the columns' total, so the header is sized again before the scroll
    // bars are set.
    LayOut(list);
    Changed(list);
    return TRUE;
}

LRESULT GetColumnWidth(HWND list, WPARAM column)
{
    ListState& s = StateOf(list);
    if (!ValidColumn(s, column)) return 0;
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    SendMessageW(s.header, HDM_GETITEMW, column, reinterpret_cast<LPARAM>(&item));
    return item.cxy;
}

// Measured in the list's font, which SetFont gives to the header as well, so it also serves for
// headings.
int TextWidth(HWND list, const std::u16string& text)
{
    HDC dc = GetDC(list);
    HGDIOBJ old = SelectObject(dc, qvplatform::comctl::FontOrDefault(StateOf(list).font));
    const SIZE size = qvplatform::comctl::TextSize(dc, text);
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    return size.cx;
}

LRESULT SetColumnWidth(HWND list, WPARAM column, LPARAM width)
{
    auto hold = g_lists.Hold(list);
    ListState& s = *hold;
    if (!ValidColumn(s, column)) return FALSE;
    int cx = static_cast<int>(width);
    // Both special values are negative, so they have to be recognised before the width is clamped.
    if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) {
        const int sub = s.columns[column].subItem;
        int widest = 0;
        // Every row is measured, not just those shown, and each callback cell asks the parent. The
        // list is therefore checked on each turn.
        for (int i = 0; i < Count(s) && g_lists.Alive(list); ++i)
            widest = std::max(widest, TextWidth(list, CellText(list, i, sub)));
        // The parent may have deleted the column while giving the texts.
        if (!g_lists.Alive(list) || !ValidColumn(s, column)) return FALSE;
        // This variant also makes room for the heading.
        if (cx == LVSCW_AUTOSIZE_USEHEADER) {
            WCHAR heading[QV_LISTVIEW_TEXT_MAX + 1] = {};
            HDITEMW item{};
            item.mask = HDI_TEXT;
            item.pszText = heading;
            item.cchTextMax = QV_LISTVIEW_TEXT_MAX + 1;
            SendMessageW(s.header, HDM_GETITEMW, column, reinterpret_cast<LPARAM>(&item));
            widest = std::max(widest, TextWidth(list, heading));
        }
        // Room for the inset on both sides: a widest text of 80 gives a column of 92.
        cx = widest + 2 * kTextInset;
    }
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    item.cxy = std::max(0, cx);
    SendMessageW(s.header, HDM_SETITEMW, column, reinterpret_cast<LPARAM>(&item));
    LayOut(list);
    Changed(list);
    return TRUE;
}

LRESULT SetColumnOrder(HWND list, WPARAM count, LPARAM order)
{
    ListState& s = StateOf(list);
    // The array must name every column, as the header reads `count` entries from it.
    if (!order || count != s.columns.size()) return FALSE;
    if (!SendMessageW(s.header, HDM_SETORDERARRAY, count, order)) return FALSE;
    // The total width stays the same, so the header needs no new layout.
    Changed(list);
    return TRUE;
}

LRESULT GetColumnOrder(HWND list, WPARAM count, LPARAM order)
{
    ListState& s = StateOf(list);
    if (!order || count != s.columns.size()) return FALSE;
    return SendMessageW(s.header, HDM_GETORDERARRAY, count, order);
}

// ---- Hit tests and rectangles --------------------------------------------------------------

// The row and cell under a client point; -1 for none.
LRESULT SubItemHitTest(HWND list, LPARAM lParam, bool wholeRow)
{
    auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
    if (!info) return -1;
    const ListState& s = StateOf(list);
    // Set before any return, so that a caller who looks only at the structure sees a miss as -1.
    info->iItem = -1;
    info->iSubItem = 0;
    info->flags = 0;
    RECT client;
    GetClientRect(list, &client);
    const POINT p = info->pt;
    // A point outside can set two flags, such as left and above. The body is not searched then.
    if (p.x < 0) info->flags |= LVHT_TOLEFT;
    if (p.x >= client.right) info->flags |= LVHT_TORIGHT;
    if (p.y < 0) info->flags |= LVHT_ABOVE;
    if (p.y >= client.bottom) info->flags |= LVHT_BELOW;
    if (info->flags) return -1;
    const RECT body = BodyRect(list);
    const std::vector<Span> spans = Spans(list);
    const int height = RowHeight(list);
    // With the body at 24, rows of 20 and `top` 10, y = 70 gives 10 + 46 / 20 = 12. A point over
    // the header has no row.
    const int row = p.y >= body.top ? s.top + (p.y - static_cast<int>(body.top)) / height : -1;
    const Span* hit = nullptr;
    // The right edge is excluded, so a point belongs to one column at most and a column of zero
    // width is never hit.
    for (const Span& span : spans)
        if (p.x >= span.left && p.x < span.right) hit = &span;
    if (row < 0 || row >= Count(s) || !hit) {
        info->flags = LVHT_NOWHERE;
        return -1;
    }
    // Without LVS_EX_FULLROWSELECT an ordinary hit test, and so a click, finds a row only in the
    // column of sub-item 0. LVM_SUBITEMHITTEST passes wholeRow and finds any cell.
    if (!wholeRow && hit->subItem != 0 && !(s.exStyle & LVS_EX_FULLROWSELECT)) {
        info->flags = LVHT_NOWHERE;
        return -1;
    }
    info->iItem = row;
    info->iSubItem = hit->subItem;
    // The image's part of the cell: with images 16 wide it ends 2 + 18 = 20 pixels from the left
    // edge. From there on the point is on the label, where a slow click can start an edit.
    const int imageRight = hit->left + 2 + ImageWidth(s);
    info->flags =
        hit->subItem == 0 && s.smallImages && p.x < imageRight ? LVHT_ONITEMICON : LVHT_ONITEMLABEL;
    return row;
}

// A cell's rectangle: the row's bounds for sub-item 0 with LVIR_BOUNDS,
// the label (past the image) with LVIR_LABEL, the image with LVIR_ICON.
bool CellRect(HWND list, int index, int subItem, int code, RECT& out)
{
    const ListState& s = StateOf(list);
    if (!ValidRow(s, static_cast<WPARAM>(index))) return false;
    const std::vector<Span> spans = Spans(list);
    // A sub-item that no column shows has no rectangle.
    const Span* span = SpanOfSubItem(spans, subItem);
    if (!span) return false;
    const RECT row = RowBounds(list, index, spans);
    if (subItem == 0 && code == LVIR_BOUNDS) {
        out = row;
        return true;
    }
    if (subItem == 0 && code == LVIR_SELECTBOUNDS && (s.exStyle & LVS_EX_FULLROWSELECT)) {
        out = row;
        return true;
    }
    out = RECT{span->left, row.top, span->right, row.bottom};
    if (subItem == 0 && s.smallImages) {
        // In a column narrower than the image the split stops at the right edge, leaving an empty
        // label and not an inverted one.
        const int split = std::min<int>(span->right, span->left + 2 + ImageWidth(s));
        if (code == LVIR_ICON)
            out.right = split;
        else if (code == LVIR_LABEL || code == LVIR_SELECTBOUNDS)
            out.left = split;
    } else if (code == LVIR_ICON) {
        // A cell without an image gets an icon rectangle of zero width.
        out.right = out.left;
    }
    return true;
}

LRESULT GetSubItemRect(HWND list, WPARAM index, LPARAM lParam)
{
    auto* r = reinterpret_cast<RECT*>(lParam);
    if (!r) return FALSE;
    // The sender puts the sub-item in `top` and the code in `left`. Both are passed by value, so
    // they are read before the result overwrites the same rectangle.
    return CellRect(list, static_cast<int>(static_cast<INT_PTR>(index)), r->top, r->left, *r)
               ? TRUE
               : FALSE;
}

LRESULT GetItemRect(HWND list, WPARAM index, LPARAM lParam)
{
    auto* r = reinterpret_cast<RECT*>(lParam);
    if (!r) return FALSE;
    // The code comes in `left`, which the result then overwrites.
    return CellRect(list, static_cast<int>(static_cast<INT_PTR>(index)), 0, r->left, *r) ? TRUE
                                                                                         : FALSE;
}

// ---- Label editing ---------------------------------------------------------------------------

// Whether the edit is the one the list has going on (an edit that stopped
// editing still passes its messages on to its own procedure).
bool Editing(HWND list, HWND edit)
{
    // Gives false once the record is gone, so an edit outliving its list is not taken as current.
    const ListState* s = g_lists.Find(list);
    return s && s->edit == edit;
}

// The edit is put over the label and the parent asked (LVN_BEGINLABELEDITW;
// TRUE cancels); -1 ends the edit going on.
LRESULT EditLabel(HWND list, WPARAM index)
{
    auto hold = g_lists.Hold(list);
    // A call for another row keeps the text of the edit going on; only -1 cancels it. As -1 is no
    // valid row, the function then ends below.
    EndEdit(list, static_cast<INT_PTR>(index) == -1);
    if (!g_lists.Alive(list) || !ValidRow(*hold, index)) return 0;
    RowPtr row = hold->rows[index];
    SetFocus(list);
    // Scrolled into view before the label is measured, as the edit is placed at that rectangle.
    EnsureVisible(list, index);
    RECT label;
    if (!g_lists.Alive(list) || !CellRect(list, static_cast<int>(index), 0, LVIR_LABEL, label))
        return 0;
    const std::u16string text = CellText(list, static_cast<int>(index), 0);
    // The text may have come from the parent, so both the list and the row are checked before a
    // window is made.
    if (!g_lists.Alive(list) || IndexOf(*hold, row) < 0) return 0;
    // The edit is at least 40 pixels wide, so a narrow column can still be edited. The two
    // callbacks let the edit ask whether it is still current and end itself.
    HWND edit = qvplatform::comctl::CreateLabelEdit(
        list, text, label.left, label.top, std::max<LONG>(label.right - label.left, 40),
        label.bottom - label.top, hold->font, QV_LISTVIEW_TEXT_MAX, {&Editing, &EndEdit});
    if (!edit) return 0;
    // Recorded before the notice, so that the parent can fetch the edit with LVM_GETEDITCONTROL
    // while handling it.
    hold->edit = edit;
    hold->editRow = row;
    WCHAR buffer[QV_LISTVIEW_TEXT_MAX + 1] = {};
    CopyTextOut(text, buffer, QV_LISTVIEW_TEXT_MAX + 1);
    NMLVDISPINFOW info{};
    info.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
    info.item.iItem = IndexOf(*hold, row);
    info.item.pszText = buffer;
    info.item.cchTextMax = QV_LISTVIEW_TEXT_MAX + 1;
    info.item.lParam = row->param;
    info.item.state = row->state;
    const LRESULT refused = Notify(list, LVN_BEGINLABELEDITW, &info.hdr);
    if (!g_lists.Alive(list)) return 0;
    // During the notice the parent may have refused, ended this edit, started another or deleted
    // the row. In each case this edit must not be shown.
    if (refused || hold->edit != edit || IndexOf(*hold, row) < 0) {
        if (hold->edit == edit) {
            // Cleared before the window is destroyed, so that an EndEdit caused by the destruction
            // finds no edit and sends no notice.
            hold->edit = nullptr;
            hold->editRow.reset();
            DestroyWindow(edit);
        }
        return 0;
    }
    // Shown only now, after the parent has agreed.
    qvplatform::comctl::ShowLabelEdit(edit);
    return reinterpret_cast<LRESULT>(edit);
}

// Takes the edit down and tells the parent the text (none when cancelled);
// TRUE from the parent makes it the row's label.
void EndEdit(HWND list, bool cancel)
{
    auto hold = g_lists.Hold(list);
    // Makes the call harmless when no edit is open or one is already being ended, so callers need
    // not check first.
    if (!hold || !hold->edit || hold->ending) return;
    hold->ending = true;
    HWND edit = hold->edit;
    RowPtr row = hold->editRow;
    WCHAR buffer[QV_LISTVIEW_TEXT_MAX + 1] = {};
    // The text goes with the window, so it is read before the edit is destroyed.
    GetWindowTextW(edit, buffer, QV_LISTVIEW_TEXT_MAX + 1);
    // From here on Editing answers false for this window, so messages sent by its destruction do
    // not end it a second time.
    hold->edit = nullptr;
    hold->editRow.reset();
    // Asked before the edit is destroyed, as it cannot have the focus afterwards. The focus goes
    // back to the list only if the edit had it.
    const bool hadFocus = GetFocus() == edit;
    DestroyWindow(edit);
    if (hadFocus && IsWindow(list)) SetFocus(list);
    // The row may have moved while it was edited; if it is gone the parent is not told.
    const int at = IndexOf(*hold, row);
    if (at >= 0 && g_lists.Alive(list)) {
        NMLVDISPINFOW info{};
        info.item.mask = LVIF_TEXT | LVIF_PARAM;
        info.item.iItem = at;
        // A null text is how the parent sees that the edit was cancelled.
        info.item.pszText = cancel ? nullptr : buffer;
        info.item.cchTextMax = QV_LISTVIEW_TEXT_MAX + 1;
        info.item.lParam = row->param;
        const LRESULT keep = Notify(list, LVN_ENDLABELEDITW, &info.hdr);
        if (keep && !cancel && g_lists.Alive(list) && IndexOf(*hold, row) >= 0) {
            // A row that keeps its own text takes the new one. For a callback text the parent is
            // the keeper, so it is sent LVN_SETDISPINFOW to store it.
            if (row->asked.empty() || !row->asked[0])
                PutText(*row, 0, buffer);
            else {
                NMLVDISPINFOW set = info;
                set.item.iItem = IndexOf(*hold, row);
                Notify(list, LVN_SETDISPINFOW, &set.hdr);
            }
            if (g_lists.Alive(list)) InvalidateRect(list, nullptr, TRUE);
        }
    }
    // `hold` keeps the record valid for this even if the list was destroyed above.
    hold->ending = false;
}

// ---- Mouse and keys --------------------------------------------------------------------------

UINT KeyFlags()
{
    UINT flags = 0;
    // GetKeyState is negative while the key is down, as of the message being handled.
    if (GetKeyState(VK_CONTROL) < 0) flags |= LVKF_CONTROL;
    if (GetKeyState(VK_SHIFT) < 0) flags |= LVKF_SHIFT;
    if (GetKeyState(VK_MENU) < 0) flags |= LVKF_ALT;
    return flags;
}

LRESULT TellClick(HWND list, UINT code, POINT at, int row, int subItem)
{
    NMITEMACTIVATE n{};
    n.iItem = row;
    n.iSubItem = subItem;
    n.ptAction = at;
    n.uKeyFlags = KeyFlags();
    ListState* s = g_lists.Find(list);
    // A click beside the rows comes with row -1 and leaves lParam at 0.
    if (s && ValidRow(*s, static_cast<WPARAM>(row)))
        n.lParam = s->rows[static_cast<size_t>(row)]->param;
    return Notify(list, code, &n.hdr);
}

// Makes `index` the focused row and, as a plain click or arrow key does,
// the only selected one; with Ctrl its selection toggles, with Shift the
// rows from the mark are selected.
bool Choose(HWND list, int index, UINT keyFlags)
{
    auto hold = g_lists.Hold(list);
    if (!ValidRow(*hold, static_cast<WPARAM>(index))) return true;
    RowPtr row = hold->rows[static_cast<size_t>(index)];
    // A single-selection list ignores Ctrl and Shift, and each choice there replaces the last.
    const bool single = (StyleOf(list) & LVS_SINGLESEL) != 0;
    if (!single && (keyFlags & LVKF_CONTROL)) {
        hold->mark = index;
        // The mask names both bits, so leaving LVIS_SELECTED out of the state clears it. Other
        // rows keep their selection.
        return ApplyState(
            list, index, (row->state & LVIS_SELECTED) ? LVIS_FOCUSED : LVIS_FOCUSED | LVIS_SELECTED,
            LVIS_FOCUSED | LVIS_SELECTED);
    }
    if (!single && (keyFlags & LVKF_SHIFT) && hold->mark >= 0) {
        // The mark stays where it is, so a further Shift click extends from the same row. With the
        // mark at 5 and a click on 2, rows 2 to 5 are selected and all others are not.
        const int low = std::min(hold->mark, index), high = std::max(hold->mark, index);
        for (int i = 0;; ++i) {
            if (!g_lists.Alive(list)) return false;
            if (i >= Count(*hold)) break;
            if (!ApplyState(list, i, (i >= low && i <= high) ? LVIS_SELECTED : 0, LVIS_SELECTED))
                return false;
        }
        // The state changes above notify the parent, so the clicked row is looked up again before
        // it gets the focus.
        const int at = IndexOf(*hold, row, index);
        return at < 0 || ApplyState(list, at, LVIS_FOCUSED, LVIS_FOCUSED);
    }
    // The others go first, so that a parent counting selections never sees the old and new rows
    // selected together.
    if (!DeselectOthers(list, row)) return false;
    const int at = IndexOf(*hold, row, index);
    if (at < 0) return true;
    hold->mark = at;
    return ApplyState(list, at, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
}

LRESULT MouseDown(HWND list, LPARAM lParam)
{
    auto hold = g_lists.Hold(list);
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // A click in the list accepts the text being edited.
    if (hold->edit) EndEdit(list, false);
    if (!g_lists.Alive(list)) return 0;
    // Taking the focus sends notices, hence the check after it.
    if (GetFocus() != list) SetFocus(list);
    if (!g_lists.Alive(list)) return 0;
    LVHITTESTINFO hit{};
    hit.pt = at;
    const int row = static_cast<int>(SubItemHitTest(list, reinterpret_cast<LPARAM>(&hit), false));
    // Any new press gives up an edit still waiting for its timer.
    KillTimer(list, kEditTimer);
    hold->slowClickRow.reset();
    if (row < 0) {
        // A click beside the rows clears the selection, but not with Ctrl or Shift, so a missed
        // click does not lose a multiple selection.
        if (!(KeyFlags() & (LVKF_CONTROL | LVKF_SHIFT)) && !DeselectOthers(list, nullptr)) return 0;
    } else {
        RowPtr picked = hold->rows[static_cast<size_t>(row)];
        // Read before Choose, which makes the row selected and focused in any case.
        const bool wasChosen =
            (picked->state & (LVIS_SELECTED | LVIS_FOCUSED)) == (LVIS_SELECTED | LVIS_FOCUSED) &&
            SelectedCount(list) == 1;
        if (!Choose(list, row, KeyFlags())) return 0;
        // A second, slow click on the label of the one chosen row edits it.
        if (wasChosen && hit.iSubItem == 0 && (StyleOf(list) & LVS_EDITLABELS) &&
            (hit.flags & LVHT_ONITEMLABEL)) {
            hold->slowClickRow = picked;
            // Waits out the double-click time. If a second press follows in that time, DoubleClick
            // or MouseDown stops the timer and no edit opens.
            SetTimer(list, kEditTimer, GetDoubleClickTime(), nullptr);
        }
    }
    if (!g_lists.Alive(list)) return 0;
    TellClick(list, NM_CLICK, at, hit.iItem, hit.iSubItem);
    return 0;
}

LRESULT DoubleClick(HWND list, LPARAM lParam)
{
    auto hold = g_lists.Hold(list);
    KillTimer(list, kEditTimer);
    // The first click of the pair may have prepared an edit, which must not open after the double
    // click.
    hold->slowClickRow.reset();
    LVHITTESTINFO hit{};
    hit.pt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    SubItemHitTest(list, reinterpret_cast<LPARAM>(&hit), false);
    TellClick(list, NM_DBLCLK, hit.pt, hit.iItem, hit.iSubItem);
    // The first notice may have ended the list, and a double click beside the rows activates
    // nothing.
    if (g_lists.Alive(list) && hit.iItem >= 0) {
        NMITEMACTIVATE n{};
        n.iItem = hit.iItem;
        n.iSubItem = hit.iSubItem;
        n.ptAction = hit.pt;
        Notify(list, LVN_ITEMACTIVATE, &n.hdr);
    }
    return 0;
}

LRESULT RightDown(HWND list, LPARAM lParam)
{
    auto hold = g_lists.Hold(list);
    if (GetFocus() != list) SetFocus(list);
    if (!g_lists.Alive(list)) return 0;
    LVHITTESTINFO hit{};
    hit.pt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const int row = static_cast<int>(SubItemHitTest(list, reinterpret_cast<LPARAM>(&hit), false));
    // A right click on a selected row keeps the whole selection, so that a menu can apply to all
    // of it. Another row is first chosen as by a plain click.
    if (row >= 0 && !(hold->rows[static_cast<size_t>(row)]->state & LVIS_SELECTED) &&
        !Choose(list, row, 0))
        return 0;
    if (!g_lists.Alive(list)) return 0;
    // A non-zero answer means the parent has dealt with the click, and no WM_CONTEXTMENU follows.
    if (!TellClick(list, NM_RCLICK, hit.pt, hit.iItem, hit.iSubItem) && g_lists.Alive(list)) {
        POINT screen = hit.pt;
        // WM_CONTEXTMENU carries screen coordinates, while the hit test works in client ones.
        ClientToScreen(list, &screen);
        SendMessageW(GetParent(list), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list),
                     MAKELPARAM(screen.x, screen.y));
    }
    return 0;
}

LRESULT EditTimer(HWND list)
{
    // A timer goes on firing until it is killed, and the edit should open only once.
    KillTimer(list, kEditTimer);
    ListState& s = StateOf(list);
    RowPtr row = s.slowClickRow;
    // Taken and cleared before EditLabel, whose notices may start something new.
    s.slowClickRow.reset();
    const int at = IndexOf(s, row);
    // The edit opens only if the row is still in the list and focused and the list has the
    // keyboard; otherwise the user has moved on.
    if (at >= 0 && (row->state & LVIS_FOCUSED) && GetFocus() == list)
        EditLabel(list, static_cast<WPARAM>(at));
    return 0;
}

int FocusedRow(const ListState& s)
{
    for (int i = 0; i < Count(s); ++i)
        if (s.rows[static_cast<size_t>(i)]->state & LVIS_FOCUSED) return i;
    return -1;
}

LRESULT KeyDown(HWND list, WPARAM key, LPARAM lParam)
{
    auto hold = g_lists.Hold(list);
    NMLVKEYDOWN n{};
    n.wVKey = static_cast<WORD>(key);
    n.flags = static_cast<UINT>(HIWORD(lParam));
    // The parent hears the key first and may change the rows, so focus, page and count are read
    // after this.
    Notify(list, LVN_KEYDOWN, &n.hdr);
    if (!g_lists.Alive(list) || Count(*hold) == 0) return 0;
    const int focused = FocusedRow(*hold), page = PerPage(list), last = Count(*hold) - 1;
    int target = -1;
    switch (key) {
    // With no focused row (-1) the clamp leads to row 0.
    case VK_UP: target = std::max(0, focused - 1); break;
    case VK_DOWN: target = focused < 0 ? 0 : std::min(last, focused + 1); break;
    case VK_HOME: target = 0; break;
    case VK_END: target = last; break;
    // Paging keeps one row of overlap: from row 25 at 10 a page, Page Up goes to 16 and Page Down
    // to 34.
    case VK_PRIOR: target = std::max(0, focused - page + 1); break;
    case VK_NEXT: target = std::min(last, std::max(0, focused) + page - 1); break;
    default: return 0;
    }
    // Ctrl is left out, as Choose would toggle the selection on each arrow key.
    UINT flags = KeyFlags() & LVKF_SHIFT;
    if (!Choose(list, target, flags)) return 0;
    // The notices may have shortened the list, so the target is limited to the last row. In an
    // empty list this gives -1, which EnsureVisible refuses.
    EnsureVisible(list, static_cast<WPARAM>(std::min(target, Count(*hold) - 1)));
    return 0;
}

LRESULT HeaderNotice(HWND list, LPARAM lParam)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    ListState& s = StateOf(list);
    // Notices from other windows are ignored, such as those of the label edit.
    if (!header || header->hwndFrom != s.header) return 0;
    switch (header->code) {
    case HDN_ITEMCLICKW: {
        NMLISTVIEW n{};
        n.iItem = -1;
        // The column's index goes into iSubItem, with iItem -1 as no row is meant. It is not the
        // sub-item the column shows.
        n.iSubItem = reinterpret_cast<NMHEADERW*>(lParam)->iItem;
        Notify(list, LVN_COLUMNCLICK, &n.hdr);
        return 0;
    }
    case HDN_ITEMCHANGEDW:
    case HDN_ENDTRACKW:
        // Skipped while the scroll bars are being set, as the header may be resized from there.
        if (!s.adjusting) {
            LayOut(list);
            Changed(list);
        }
        return 0;
    default: return 0;
    }
}

// ---- Painting
// ------------------------------------------------------------------------------------

struct DrawColours
{
    COLORREF text, background;
    bool fill;
};

// The caller passes the same structure for each stage of a row or of the whole paint, so colours
// the owner sets in one stage are still there in the next. The result holds the owner's CDRF_
// flags.
LRESULT CustomDraw(HWND list, NMLVCUSTOMDRAW& draw, DWORD stage)
{
    draw.nmcd.dwDrawStage = stage;
    return Notify(list, NM_CUSTOMDRAW, &draw.nmcd.hdr);
}

void DrawCell(HDC dc, const std::u16string& text, RECT cell, int format)
{
    // 6 pixels are left free on the left and 3 on the right.
    RECT r{cell.left + kTextInset, cell.top, cell.right - kTextInset / 2, cell.bottom};
    const int justify = format & LVCFMT_JUSTIFYMASK;
    const UINT align = justify == LVCFMT_RIGHT    ? DT_RIGHT
                       : justify == LVCFMT_CENTER ? DT_CENTER
                                                  : DT_LEFT;
    // DT_NOPREFIX shows an ampersand as it is, and a text too long for its cell ends in dots.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
              align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// Draws one row; false when the owner destroyed the list meanwhile.
bool PaintRow(HWND list, HDC dc, int index, const std::vector<Span>& spans, bool itemDraw,
              HGDIOBJ font)
{
    auto hold = g_lists.Hold(list);
    RowPtr row = hold->rows[static_cast<size_t>(index)];
    const bool focus = GetFocus() == list;
    // Without the focus a selection is shown only under LVS_SHOWSELALWAYS, and then in the pale
    // COLOR_3DFACE.
    const bool selected =
        (row->state & LVIS_SELECTED) && (focus || (StyleOf(list) & LVS_SHOWSELALWAYS));
    const RECT bounds = RowBounds(list, index, spans);
    NMLVCUSTOMDRAW draw{};
    draw.nmcd.hdc = dc;
    draw.nmcd.rc = bounds;
    draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(index);
    draw.nmcd.uItemState =
        (selected ? CDIS_SELECTED : 0) | ((row->state & LVIS_FOCUSED) && focus ? CDIS_FOCUS : 0);
    draw.nmcd.lItemlParam = row->param;
    // These are proposals: the owner may change both colours in its CDDS_ITEMPREPAINT notice, and
    // the drawing below uses what it left there.
    draw.clrText = selected ? GetSysColor(focus ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT)
                            : Colour(hold->text, COLOR_WINDOWTEXT);
    draw.clrTextBk = selected ? GetSysColor(focus ? COLOR_HIGHLIGHT : COLOR_3DFACE)
                              : Colour(hold->textBackground, COLOR_WINDOW);
    LRESULT answer = CDRF_DODEFAULT;
    if (itemDraw) {
        answer = CustomDraw(list, draw, CDDS_ITEMPREPAINT);
        if (!g_lists.Alive(list)) return false;
        // If another row now stands at this index the rest is skipped. The result is true, as only
        // the loss of the list stops the painting.
        if (IndexOf(*hold, row, index) != index) return true;
    }
    // CDRF_NEWFONT means that the owner has selected a font for this row. Otherwise the list's
    // font is put back, as the row before may have left another.
    if (!(answer & CDRF_NEWFONT)) SelectObject(dc, font);
    if (!(answer & CDRF_SKIPDEFAULT)) {
        SetTextColor(dc, draw.clrText);
        const bool fullRow = (hold->exStyle & LVS_EX_FULLROWSELECT) != 0;
        // Paint has already filled the body, so a row is filled only if its colour differs from
        // that.
        const bool fill = selected || draw.clrTextBk != Colour(hold->background, COLOR_WINDOW);
        for (const Span& span : spans) {
            RECT cell{span.left, bounds.top, span.right, bounds.bottom};
            // A column of no width is skipped before its text is asked of the parent.
            if (cell.right <= cell.left) continue;
            const std::u16string text = CellText(list, index, span.subItem);
            if (!g_lists.Alive(list)) return false;
            if (IndexOf(*hold, row, index) != index) return true;
            RECT label = cell;
            if (span.subItem == 0 && hold->smallImages) {
                int cx = 0, cy = 0;
                ImageList_GetIconSize(hold->smallImages, &cx, &cy);
                // Centred by height: an image of 16 in a row of 20 starts 2 below its top. A
                // negative image number draws nothing.
                if (row->image >= 0)
                    ImageList_Draw(hold->smallImages, row->image, dc, cell.left + 2,
                                   cell.top + (cell.bottom - cell.top - cy) / 2,
                                   selected && focus ? ILD_SELECTED : ILD_TRANSPARENT);
                // The label moves over even when this row has no image, so all labels line up.
                label.left += ImageWidth(*hold);
            }
            if (fill && (fullRow || span.subItem == 0)) {
                RECT area = label;
                // Without full-row selection the highlight covers just the text and its insets: a
                // text 80 wide gives 92, cut off at the cell's edge.
                if (!fullRow)
                    area.right = std::min<LONG>(
                        label.right,
                        label.left + qvplatform::comctl::TextSize(dc, text).cx + 2 * kTextInset);
                HBRUSH brush = CreateSolidBrush(draw.clrTextBk);
                FillRect(dc, &area, brush);
                DeleteObject(brush);
                SetTextColor(dc, draw.clrText);
            } else {
                // The other cells of a selected row are not filled here, so they take the normal
                // text colour; highlighted text would be hard to see on the plain background.
                SetTextColor(dc, selected && !fullRow ? Colour(hold->text, COLOR_WINDOWTEXT)
                                                      : draw.clrText);
            }
            DrawCell(dc, text, label, span.format);
        }
        if ((row->state & LVIS_FOCUSED) && focus) {
            RECT r = bounds;
            // Without full-row selection the focus frame goes round the label alone.
            if (!fullRow && !spans.empty()) CellRect(list, index, 0, LVIR_LABEL, r);
            DrawFocusRect(dc, &r);
        }
    }
    if (itemDraw && (answer & CDRF_NOTIFYPOSTPAINT)) {
        CustomDraw(list, draw, CDDS_ITEMPOSTPAINT);
        if (!g_lists.Alive(list)) return false;
    }
    return true;
}

void DrawGrid(HWND list, HDC dc, const std::vector<Span>& spans)
{
    const RECT body = BodyRect(list);
    const int height = RowHeight(list);
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DFACE));
    HGDIOBJ old = SelectObject(dc, pen);
    // Each line runs along the last pixel row of a list row and they continue below the last row,
    // so an empty list shows its grid too.
    for (int y = body.top + height - 1; y < body.bottom; y += height) {
        MoveToEx(dc, body.left, y, nullptr);
        LineTo(dc, body.right, y);
    }
    for (const Span& span : spans) {
        MoveToEx(dc, span.right - 1, body.top, nullptr);
        LineTo(dc, span.right - 1, body.bottom);
    }
    // The pen cannot be deleted while it is selected, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(pen);
}

LRESULT Paint(HWND list)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(list, &ps);
    if (!dc) return 0;
    auto hold = g_lists.Hold(list);
    RECT body = BodyRect(list);
    HBRUSH background = CreateSolidBrush(Colour(hold->background, COLOR_WINDOW));
    FillRect(dc, &body, background);
    DeleteObject(background);
    // Saved so that the clip set next, and changes the owner makes in its notices, are undone at
    // the end.
    const int saved = SaveDC(dc);
    // Keeps rows and the owner's drawing off the header.
    IntersectClipRect(dc, body.left, body.top, body.right, body.bottom);
    HGDIOBJ font = qvplatform::comctl::FontOrDefault(hold->font);
    HGDIOBJ oldFont = SelectObject(dc, font);
    // The cells are filled separately, so texts must not paint a background of their own.
    SetBkMode(dc, TRANSPARENT);
    NMLVCUSTOMDRAW draw{};
    draw.nmcd.hdc = dc;
    GetClientRect(list, &draw.nmcd.rc);
    const LRESULT answer = CustomDraw(list, draw, CDDS_PREPAINT);
    bool alive = g_lists.Alive(list);
    if (alive && !(answer & CDRF_SKIPDEFAULT)) {
        const std::vector<Span> spans = Spans(list);
        if (hold->exStyle & LVS_EX_GRIDLINES) DrawGrid(list, dc, spans);
        const int height = RowHeight(list);
        // Rounds up to take in a row that shows in part: a body of 105 with rows of 20 gives 124 /
        // 20 = 6, where PerPage gives 5.
        const int shown = (static_cast<int>(body.bottom - body.top) + height - 1) / height;
        // `top` and the count are read again on each turn, as the owner may scroll or delete rows
        // while one is drawn.
        for (int i = hold->top; alive && i < hold->top + shown && i < Count(*hold); ++i) {
            alive = PaintRow(list, dc, i, spans, (answer & CDRF_NOTIFYITEMDRAW) != 0, font);
        }
        if (alive && (answer & CDRF_NOTIFYPOSTPAINT)) CustomDraw(list, draw, CDDS_POSTPAINT);
    }
    // Reached even when the list was destroyed on the way, so the DC is restored and BeginPaint
    // has its EndPaint.
    SelectObject(dc, oldFont);
    RestoreDC(dc, saved);
    EndPaint(list, &ps);
    return 0;
}

// ---- Creation and the rest ---------------------------------------------------------------------

LRESULT Create(HWND list)
{
    ListState& s = StateOf(list);
    const DWORD style = StyleOf(list);
    // The layer's lists keep their own rows; one whose owner would keep
    // them cannot be made.
    if (style & LVS_OWNERDATA) return -1;
    // The header is made even under LVS_NOCOLUMNHEADER, only hidden, because the widths, headings
    // and order are kept in it.
    DWORD headerStyle = WS_CHILD | HDS_HORZ;
    if (!(style & LVS_NOCOLUMNHEADER)) headerStyle |= WS_VISIBLE;
    // HDS_BUTTONS makes the headings clickable, which is what leads to LVN_COLUMNCLICK.
    if (!(style & LVS_NOSORTHEADER)) headerStyle |= HDS_BUTTONS;
    s.header = CreateWindowExW(0, WC_HEADERW, u"", headerStyle, 0, 0, 0, 0, list, nullptr, nullptr,
                               nullptr);
    // Answering WM_CREATE with -1 makes the creation of the window fail.
    if (!s.header) return -1;
    LayOut(list);
    return 0;
}

LRESULT SetFont(HWND list, WPARAM font, LPARAM redraw)
{
    ListState& s = StateOf(list);
    // The list never deletes the font, so it stays the sender's and must last as long as it is set
    // here.
    s.font = reinterpret_cast<HFONT>(font);
    if (s.header) SendMessageW(s.header, WM_SETFONT, font, redraw);
    // The header's height and the row height both follow the font, so the layout and then the
    // scroll ranges are worked out again.
    LayOut(list);
    UpdateScrollBars(list);
    if (redraw) InvalidateRect(list, nullptr, TRUE);
    return 0;
}

LRESULT SetExtendedStyle(HWND list, WPARAM mask, LPARAM style)
{
    ListState& s = StateOf(list);
    const DWORD old = s.exStyle;
    // A mask of 0 means that all bits are replaced. Otherwise only the named ones change: 0x21
    // with mask 0x20 and style 0 becomes 0x01.
    const DWORD m = mask ? static_cast<DWORD>(mask) : 0xFFFFFFFFu;
    s.exStyle = (old & ~m) | (static_cast<DWORD>(style) & m);
    InvalidateRect(list, nullptr, TRUE);
    return static_cast<LRESULT>(old);
}

LRESULT SetImages(HWND list, WPARAM which, LPARAM images)
{
    ListState& s = StateOf(list);
    // Any value other than small or state goes to the normal slot, and GetImages does the same.
    HIMAGELIST* slot = which == LVSIL_SMALL   ? &s.smallImages
                       : which == LVSIL_STATE ? &s.stateImages
                                              : &s.normalImages;
    HIMAGELIST old = *slot;
    *slot = reinterpret_cast<HIMAGELIST>(images);
    // The row height depends on the small images, so the scroll ranges may have changed.
    Changed(list);
    // The former list is handed back and not destroyed; image lists remain the owner's here.
    return reinterpret_cast<LRESULT>(old);
}

LRESULT GetImages(HWND list, WPARAM which)
{
    const ListState& s = StateOf(list);
    return reinterpret_cast<LRESULT>(which == LVSIL_SMALL   ? s.smallImages
                                     : which == LVSIL_STATE ? s.stateImages
                                                            : s.normalImages);
}

// `slot` is a field of the list's own record. CLR_DEFAULT brings back the system colour.
LRESULT SetColour(COLORREF& slot, LPARAM colour, HWND list)
{
    slot = static_cast<COLORREF>(colour);
    InvalidateRect(list, nullptr, TRUE);
    return TRUE;
}

LRESULT Focus(HWND list, UINT code)
{
    // The look of the selection depends on the focus. It is invalidated before the notice, after
    // which nothing touches the list.
    InvalidateRect(list, nullptr, TRUE);
    NMHDR n{};
    Notify(list, code, &n);
    return 0;
}

LRESULT Destroying(HWND list)
{
    // The owner frees what its rows carry on their deletion notices, so the
    // rows are deleted with the notices while the owner is still there.
    KillTimer(list, kEditTimer);
    DeleteAllItems(list);
    return 0;
}

LRESULT Forget(HWND list, WPARAM wParam, LPARAM lParam)
{
    // WM_NCDESTROY is the last message a window gets, so the record lasts through all of
    // WM_DESTROY's notices. A function still holding it finds the list no longer alive.
    g_lists.Forget(list);
    return DefWindowProcW(list, WM_NCDESTROY, wParam, lParam);
}

// Passes each message to its handler. A handler that notifies may come back here for the same list
// before it returns, so no case may count on the list still being there after its handler has run.
LRESULT CALLBACK ListViewProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: return Create(list);
    case LVM_GETITEMCOUNT: return Count(StateOf(list));
    case LVM_INSERTITEMW: return InsertItem(list, lParam);
    case LVM_DELETEITEM: return DeleteItem(list, wParam);
    case LVM_DELETEALLITEMS: return DeleteAllItems(list);
    case LVM_GETITEMW: return GetItem(list, lParam);
    case LVM_SETITEMW: return SetItem(list, lParam);
    case LVM_GETITEMTEXTW: return GetItemText(list, wParam, lParam);
    case LVM_SETITEMTEXTW: return SetItemText(list, wParam, lParam);
    case LVM_SETITEMSTATE: return SetItemState(list, wParam, lParam);
    case LVM_GETITEMSTATE:
        return ValidRow(StateOf(list), wParam)
                   ? static_cast<LRESULT>(StateOf(list).rows[wParam]->state &
                                          static_cast<UINT>(lParam))
                   : 0;
    case LVM_GETNEXTITEM: return GetNextItem(list, wParam, lParam);
    case LVM_GETSELECTEDCOUNT: return SelectedCount(list);
    case LVM_SETITEMCOUNT:
        // Only a hint for lists that keep their own rows; a count no list
        // could hold is not taken as one.
        if (wParam > QV_LISTVIEW_MAX_ROWS) return FALSE;
        // Reserves memory only; the number of rows stays the same.
        StateOf(list).rows.reserve(wParam);
        return TRUE;
    case LVM_FINDITEMW: return FindItem(list, wParam, lParam);
    case LVM_SORTITEMS: return SortItems(list, wParam, lParam);
    case LVM_INSERTCOLUMNW: return InsertColumn(list, wParam, lParam);
    case LVM_DELETECOLUMN: return DeleteColumn(list, wParam);
    case LVM_GETCOLUMNW: return GetColumn(list, wParam, lParam);
    case LVM_SETCOLUMNW: return SetColumn(list, wParam, lParam);
    case LVM_GETCOLUMNWIDTH: return GetColumnWidth(list, wParam);
    case LVM_SETCOLUMNWIDTH: return SetColumnWidth(list, wParam, lParam);
    case LVM_SETCOLUMNORDERARRAY: return SetColumnOrder(list, wParam, lParam);
    case LVM_GETCOLUMNORDERARRAY: return GetColumnOrder(list, wParam, lParam);
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(StateOf(list).header);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: return SetExtendedStyle(list, wParam, lParam);
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return static_cast<LRESULT>(StateOf(list).exStyle);
    case LVM_HITTEST: return SubItemHitTest(list, lParam, false);
    case LVM_SUBITEMHITTEST: return SubItemHitTest(list, lParam, true);
    case LVM_GETSUBITEMRECT: return GetSubItemRect(list, wParam, lParam);
    case LVM_GETITEMRECT: return GetItemRect(list, wParam, lParam);
    case LVM_ENSUREVISIBLE: return EnsureVisible(list, wParam);
    case LVM_SCROLL: return Scroll(list, wParam, lParam);
    case LVM_GETTOPINDEX: return StateOf(list).top;
    case LVM_GETCOUNTPERPAGE: return PerPage(list);
    case LVM_REDRAWITEMS:
    case LVM_UPDATE: InvalidateRect(list, nullptr, TRUE); return TRUE;
    case LVM_EDITLABELW: return EditLabel(list, wParam);
    case LVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(StateOf(list).edit);
    case LVM_SETIMAGELIST: return SetImages(list, wParam, lParam);
    case LVM_GETIMAGELIST: return GetImages(list, wParam);
    case LVM_SETBKCOLOR: return SetColour(StateOf(list).background, lParam, list);
    case LVM_GETBKCOLOR:
        return static_cast<LRESULT>(Colour(StateOf(list).background, COLOR_WINDOW));
    case LVM_SETTEXTCOLOR: return SetColour(StateOf(list).text, lParam, list);
    case LVM_GETTEXTCOLOR:
        return static_cast<LRESULT>(Colour(StateOf(list).text, COLOR_WINDOWTEXT));
    case LVM_SETTEXTBKCOLOR: return SetColour(StateOf(list).textBackground, lParam, list);
    case LVM_GETTEXTBKCOLOR:
        return static_cast<LRESULT>(Colour(StateOf(list).textBackground, COLOR_WINDOW));
    case LVM_GETSELECTIONMARK: return StateOf(list).mark;
    case LVM_SETSELECTIONMARK: {
        ListState& s = StateOf(list);
        const int old = s.mark;
        // An index without a row clears the mark, so it never starts out pointing past the rows.
        s.mark = ValidRow(s, static_cast<WPARAM>(lParam)) ? static_cast<int>(lParam) : -1;
        return old;
    }
    case LVM_GETSTRINGWIDTHW:
        return lParam ? TextWidth(list, TextFrom(reinterpret_cast<LPCWSTR>(lParam))) : 0;
    case WM_NOTIFY: return HeaderNotice(list, lParam);
    case WM_SIZE:
        LayOut(list);
        Changed(list);
        return 0;
    case WM_SETFONT: return SetFont(list, wParam, lParam);
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(qvplatform::comctl::FontOrDefault(StateOf(list).font));
    case WM_LBUTTONDOWN: return MouseDown(list, lParam);
    case WM_LBUTTONDBLCLK: return DoubleClick(list, lParam);
    case WM_RBUTTONDOWN: return RightDown(list, lParam);
    case WM_TIMER:
        if (wParam == kEditTimer) return EditTimer(list);
        return DefWindowProcW(list, message, wParam, lParam);
    case WM_KEYDOWN: return KeyDown(list, wParam, lParam);
    // Keeps the arrow keys coming to the list in a dialog, where they would otherwise move between
    // controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS: return Focus(list, NM_SETFOCUS);
    case WM_KILLFOCUS: return Focus(list, NM_KILLFOCUS);
    case WM_VSCROLL: {
        const ListState& s = StateOf(list);
        // Scrolls one row less than a page, so the last row seen stays in view: 9 at 10 a page.
        const int page = std::max(1, PerPage(list) - 1);
        SetTop(list, qvplatform::ScrollTarget(list, SB_VERT, wParam, s.top, 1, page, Count(s)));
        return 0;
    }
    case WM_HSCROLL: {
        RECT client;
        GetClientRect(list, &client);
        const ListState& s = StateOf(list);
        // A line is 8 pixels and a page the client width; SetLeft then limits the result to the
        // width of the columns.
        SetLeft(list, qvplatform::ScrollTarget(list, SB_HORZ, wParam, s.left, 8, std::max<int>(8, client.right),
                                   1 << 20));
        return 0;
    }
    case WM_MOUSEWHEEL:
        // Three rows for each notch. Turning the wheel forward gives a positive delta, hence the
        // minus for moving up.
        SetTop(list, StateOf(list).top - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3);
        return 0;
    // Says that the background is dealt with. Paint fills the body itself, and erasing it first
    // would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return Paint(list);
    case WM_DESTROY: return Destroying(list);
    case WM_NCDESTROY: return Forget(list, wParam, lParam);
    default: return DefWindowProcW(list, message, wParam, lParam);
    }
}

void RegisterListViewClass()
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // Without CS_DBLCLKS the window would get no WM_LBUTTONDBLCLK, and rows could not be activated
    // by a double click.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ListViewProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = WC_LISTVIEWW;
    qvplatform::RegisterSystemClass(wc, 0);
}

// The initialiser is there for its effect: it hands over the registration function during static
// initialisation. The value itself is not read, hence the attribute.
[[maybe_unused]] const bool g_registered =
    qvplatform::AddSystemClassProvider(&RegisterListViewClass);

} // namespace
