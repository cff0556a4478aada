// The "SysTreeView32" class: items in a hierarchy, each with a text (or
// LPSTR_TEXTCALLBACKW, asked of the parent with TVN_GETDISPINFOW whenever
// it is shown), images from the control's image list, an application value
// and its states (bold, expanded, selected). The caret item is the one
// selected; the parent may refuse a new caret (TVN_SELCHANGINGW) or an
// expansion (TVN_ITEMEXPANDINGW). Labels are edited in place with the
// layer's "Edit" control. Items are drawn with custom draw offered to the
// parent, whose font selected into an item's DC counts with CDRF_NEWFONT.
//
// Item handles are numbers never given twice, so that a handle of a
// deleted item is recognised as stale and refused, never followed. The
// owner may do anything from a notification, even clear the tree or
// destroy it: every path that notifies holds the tree's record and looks
// its items up again afterwards.
#include "platform/comctl/control_common.h"
#include "platform/text.h"
#include "platform/user/control_state.h"
#include "platform/user/scrollbar.h"
#include "platform/user/window_store.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

using qvplatform::comctl::Colour;
using qvplatform::comctl::CopyTextOut;
using qvplatform::comctl::Notify;
using qvplatform::comctl::TextFrom;

using Id = std::uintptr_t;
constexpr Id kRoot = 0; // the hidden item whose children are the top-level items

// One item. Parent and children are linked by id and not by pointer, so a link to an item that has
// gone can be detected by a lookup. The order of kids is the order shown.
struct Node
{
    std::u16string text;
    // When set, text is kept empty and ItemText asks the parent each time.
    bool asked = false; // the text is LPSTR_TEXTCALLBACKW
    LPARAM param = 0;
    // Either may be I_IMAGECALLBACK, in which case ItemImage asks the parent.
    int image = 0, selectedImage = 0;
    UINT state = 0;
    int children = 0;          // what the owner said of the children
    bool childrenSaid = false; // whether it said anything
    Id parent = kRoot;
    std::vector<Id> kids;
};

// All that one tree window knows. The ids in caret, dropHilite, editItem and slowClickItem use
// kRoot for "none", and DeleteItem resets those that point into what it removes.
struct TreeState
{
    std::unordered_map<Id, Node> nodes; // holds kRoot
    // Starts at 1 because 0 is kRoot and, as a handle, null. It only rises, which is what keeps a
    // deleted item's handle from naming a later one.
    Id next = 1;
    // Counts inserts and deletes, so that a sort can tell whether the
    // children it ordered are still the children.
    std::uint64_t epoch = 0;
    Id caret = kRoot, dropHilite = kRoot;
    // A row number among the lines of VisibleLines, not an item, so the item at the top changes
    // when rows above it come or go. Changed keeps it within range.
    int top = 0;  // the first visible row shown
    int left = 0; // pixels scrolled sideways
    int indent = 19;
    int itemHeight = 0; // 0: from the font
    HFONT font = nullptr;
    HFONT bold = nullptr; // made from font on first use
    // The value of font when bold was made; BoldFont compares the two to see whether bold is out
    // of date.
    HFONT boldFrom = nullptr;
    HIMAGELIST images = nullptr, stateImages = nullptr;
    COLORREF background = CLR_DEFAULT, text = CLR_DEFAULT;
    HWND edit = nullptr;
    Id editItem = kRoot;
    // Set while EndEdit runs, so that a second call made from within its notifications or the
    // edit's destruction does nothing.
    bool ending = false;
    // Set by a click on the label of the focused caret item and taken by EditTimer; another press
    // or a double click clears it.
    Id slowClickItem = kRoot;
    // Guards UpdateScrollBars: showing or hiding the bar changes the client size, and the WM_SIZE
    // this sends leads back there through Changed.
    bool adjusting = false;
};

qvplatform::ControlState<TreeState> g_trees;

constexpr UINT_PTR kEditTimer = 0x5456;
// The widest indentation and tallest line taken, so that positions stay in range.
constexpr WPARAM kMaxMetric = 1000;

// Puts the hidden root into a fresh record, because the code after it reads nodes.at(kRoot), which
// would throw without it.
TreeState& StateOf(HWND tree)
{
    TreeState& s = g_trees.Of(tree);
    if (s.nodes.empty()) s.nodes.emplace(kRoot, Node{});
    return s;
}

DWORD StyleOf(HWND tree)
{
    return static_cast<DWORD>(GetWindowLongW(tree, GWL_STYLE));
}

HTREEITEM Handle(Id id)
{
    return reinterpret_cast<HTREEITEM>(id);
}

Id IdOf(HTREEITEM item)
{
    return reinterpret_cast<Id>(item);
}

// Null for kRoot as well as for an id that is not in the tree, so callers treat "none" and "stale"
// alike. The pointer holds until that item is erased; other inserts and erases leave it valid, as
// elements of an unordered_map do not move.
Node* Find(TreeState& s, Id id)
{
    if (id == kRoot) return nullptr;
    auto it = s.nodes.find(id);
    return it == s.nodes.end() ? nullptr : &it->second;
}

// Like Find, but it accepts the root too, for callers that work on a list of children.
Node* FindAny(TreeState& s, Id id)
{
    auto it = s.nodes.find(id);
    return it == s.nodes.end() ? nullptr : &it->second;
}

// The parent named by an insert or a sort: null and TVI_ROOT are the root.
Node* ParentNamed(TreeState& s, HTREEITEM item, Id& id)
{
    id = (item == nullptr || item == TVI_ROOT) ? kRoot : IdOf(item);
    return FindAny(s, id);
}

// An owner may announce children before inserting them. The item then shows a button and can be
// expanded, and the owner can insert them on TVN_ITEMEXPANDINGW.
bool HasChildren(const Node& node)
{
    if (!node.kids.empty()) return true;
    return node.childrenSaid && node.children != 0;
}

// ---- Visible rows and geometry ------------------------------------------------------------------

struct Line
{
    Id id;
    int level;
};

// Walks the tree depth first, each item before its children, and goes down only into expanded
// ones. With A expanded over B and C, and D after A, the lines are A 0, B 1, C 1, D 0. The at()
// calls rely on every id in a kids list being in nodes, which InsertItem and DeleteItem keep true.
void AddVisible(const TreeState& s, Id id, int level, std::vector<Line>& lines)
{
    const Node& node = s.nodes.at(id);
    for (Id kid : node.kids) {
        lines.push_back({kid, level});
        const Node& child = s.nodes.at(kid);
        if ((child.state & TVIS_EXPANDED) && !child.kids.empty())
            AddVisible(s, kid, level + 1, lines);
    }
}

// The index of a line is its row number, the unit in which top and the scroll bar count. The list
// is built anew at each call and is a snapshot: after a notification it may name items that have
// gone.
std::vector<Line> VisibleLines(const TreeState& s)
{
    std::vector<Line> lines;
    AddVisible(s, kRoot, 0, lines);
    return lines;
}

// -1 for an item hidden under a collapsed ancestor, and for kRoot.
int LineOf(const std::vector<Line>& lines, Id id)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].id == id) return static_cast<int>(i);
    return -1;
}

// A height set by the owner wins. Otherwise it is the font's height plus 3, or the image's plus 1
// if that is more: a 16 pixel font with 16 pixel images gives max(19, 17) = 19. The result is
// positive even if the font cannot be measured, so callers may divide by it.
int ItemHeight(HWND tree)
{
    const TreeState& s = StateOf(tree);
    if (s.itemHeight > 0) return s.itemHeight;
    HDC dc = GetDC(tree);
    HGDIOBJ old = SelectObject(dc, qvplatform::comctl::FontOrDefault(s.font));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(tree, dc);
    int height = static_cast<int>(metrics.tmHeight) + 3;
    int cx = 0, cy = 0;
    if (s.images && ImageList_GetIconSize(s.images, &cx, &cy)) height = std::max(height, cy + 1);
    return height;
}

// Counts whole rows, so 100 pixels at 19 each make 5, and at least 1, so that paging moves and
// ranges stay sensible in a tiny window.
int PerPage(HWND tree)
{
    RECT client;
    GetClientRect(tree, &client);
    return std::max(1, static_cast<int>(client.bottom) / ItemHeight(tree));
}

int ImageWidth(const TreeState& s)
{
    int cx = 0, cy = 0;
    return s.images && ImageList_GetIconSize(s.images, &cx, &cy) ? cx + 3 : 0;
}

// Where a line's item starts: past the indentation of its level, and of
// one level more when the top-level items have lines or buttons too.
int ItemLeft(HWND tree, int level)
{
    const TreeState& s = StateOf(tree);
    const DWORD style = StyleOf(tree);
    const bool rootColumn = (style & TVS_LINESATROOT) && (style & (TVS_HASLINES | TVS_HASBUTTONS));
    // With an indent of 19 and no sideways scroll, a level 1 item starts at 21, or at 40 when the
    // top level has a column for lines or buttons.
    return (level + (rootColumn ? 1 : 0)) * s.indent - s.left + 2;
}

// Makes the bold variant once and keeps it until the tree's font handle changes. The old one is
// deleted at that point, and the last one in Forget.
HFONT BoldFont(HWND tree)
{
    TreeState& s = StateOf(tree);
    HGDIOBJ base = qvplatform::comctl::FontOrDefault(s.font);
    if (s.bold && s.boldFrom == s.font) return s.bold;
    if (s.bold) DeleteObject(s.bold);
    LOGFONTW face{};
    GetObjectW(base, sizeof face, &face);
    face.lfWeight = FW_BOLD;
    s.bold = CreateFontIndirectW(&face);
    s.boldFrom = s.font;
    return s.bold;
}

HGDIOBJ FontFor(HWND tree, const Node& node)
{
    return (node.state & TVIS_BOLD) ? static_cast<HGDIOBJ>(BoldFont(tree))
                                    : qvplatform::comctl::FontOrDefault(StateOf(tree).font);
}

// The text of an item; asked of the parent when the item keeps none.
std::u16string ItemText(HWND tree, Id id)
{
    // Callers have to allow for a notification in here: the tree may be gone or the item deleted
    // on return, so they test Alive and look the item up again.
    TreeState& s = StateOf(tree);
    Node* node = Find(s, id);
    if (!node) return {};
    if (!node->asked) return node->text;
    // Keeps the record in being while the parent answers, even if it destroys the tree.
    auto hold = g_trees.Hold(tree);
    WCHAR buffer[QV_TREEVIEW_TEXT_MAX + 1] = {};
    NMTVDISPINFOW info{};
    info.item.mask = TVIF_TEXT;
    info.item.hItem = Handle(id);
    info.item.state = node->state;
    info.item.lParam = node->param;
    info.item.pszText = buffer;
    info.item.cchTextMax = QV_TREEVIEW_TEXT_MAX + 1;
    Notify(tree, TVN_GETDISPINFOW, &info.hdr);
    // An owner that answers with no text, or with the callback mark again, gets an empty label.
    // The mark is not a readable pointer and has to be caught before it is followed.
    if (!info.item.pszText || info.item.pszText == LPSTR_TEXTCALLBACKW) return {};
    // The owner may write into the buffer or point pszText at a string of its own; both are copied
    // before the buffer goes out of scope.
    std::u16string text =
        info.item.pszText == buffer ? std::u16string(buffer) : TextFrom(info.item.pszText);
    if (text.size() > QV_TREEVIEW_TEXT_MAX) text.resize(QV_TREEVIEW_TEXT_MAX);
    return text;
}

// The image shown for an item, asked of the parent for I_IMAGECALLBACK.
int ItemImage(HWND tree, Id id)
{
    TreeState& s = StateOf(tree);
    Node* node = Find(s, id);
    if (!node) return -1;
    // The caret item shows its selected image, all others the plain one; the same choice decides
    // which of the two the parent is asked for.
    const bool selected = id == s.caret;
    const int image = selected ? node->selectedImage : node->image;
    if (image != I_IMAGECALLBACK) return image;
    auto hold = g_trees.Hold(tree);
    NMTVDISPINFOW info{};
    info.item.mask = selected ? TVIF_SELECTEDIMAGE : TVIF_IMAGE;
    info.item.hItem = Handle(id);
    info.item.lParam = node->param;
    // Preset to -1 so that an owner that does not answer gets no image drawn.
    info.item.iImage = info.item.iSelectedImage = -1;
    Notify(tree, TVN_GETDISPINFOW, &info.hdr);
    return selected ? info.item.iSelectedImage : info.item.iImage;
}

int TextWidth(HWND tree, HGDIOBJ font, const std::u16string& text)
{
    HDC dc = GetDC(tree);
    HGDIOBJ old = SelectObject(dc, font);
    const SIZE size = qvplatform::comctl::TextSize(dc, text);
    SelectObject(dc, old);
    ReleaseDC(tree, dc);
    return size.cx;
}

// The parts of a shown line: the row, the button column, the image and
// the label.
struct Parts
{
    RECT row, button, image, label;
};

Parts PartsOf(HWND tree, int line, const Line& at)
{
    TreeState& s = StateOf(tree);
    const int height = ItemHeight(tree);
    RECT client;
    GetClientRect(tree, &client);
    const int top = (line - s.top) * height;
    const int left = ItemLeft(tree, at.level);
    Parts p{};
    p.row = RECT{0, top, client.right, top + height};
    // One indent wide, directly left of the item. For a top-level item without a root column it
    // lies mostly outside the window.
    p.button = RECT{left - s.indent, top, left, top + height};
    p.image = RECT{left, top, left + ImageWidth(s), top + height};
    const Node* node = Find(s, at.id);
    const std::u16string text = ItemText(tree, at.id);
    // Looked up after ItemText, during which the owner may have deleted the item; the label is
    // then given no text width.
    node = Find(s, at.id);
    const int width = node ? TextWidth(tree, FontFor(tree, *node), text) : 0;
    // Four pixels more than the text, two of them to its left, where PaintLine starts drawing.
    p.label = RECT{p.image.right, top, p.image.right + width + 4, top + height};
    return p;
}

// ---- Scrolling -------------------------------------------------------------------------------

void UpdateScrollBars(HWND tree)
{
    TreeState& s = StateOf(tree);
    if (s.adjusting || (StyleOf(tree) & TVS_NOSCROLL)) return;
    s.adjusting = true;
    const int count = static_cast<int>(VisibleLines(s).size());
    // The range ends at the last row, and with the page taken off the furthest position is the
    // same as the clamp in Changed allows: 30 rows with a page of 10 give the range 0 to 29 and a
    // last position of 20.
    SCROLLINFO v{sizeof v,
                 SIF_RANGE | SIF_PAGE | SIF_POS,
                 0,
                 std::max(0, count - 1),
                 static_cast<UINT>(PerPage(tree)),
                 s.top,
                 0};
    SetScrollInfo(tree, SB_VERT, &v, TRUE);
    s.adjusting = false;
}

// To be called whenever the number or height of the rows may have changed. top is clamped first,
// since the scroll bar is then set from it; otherwise a collapse near the end would leave the tree
// scrolled past its last row.
void Changed(HWND tree)
{
    TreeState& s = StateOf(tree);
    const int count = static_cast<int>(VisibleLines(s).size());
    s.top = std::clamp(s.top, 0, std::max(0, count - PerPage(tree)));
    UpdateScrollBars(tree);
    InvalidateRect(tree, nullptr, TRUE);
}

// Accepts any row, even a negative one or one past the end, and does no repaint when the clamped
// row is the one already at the top.
void SetTop(HWND tree, int top)
{
    TreeState& s = StateOf(tree);
    const int count = static_cast<int>(VisibleLines(s).size());
    top = std::clamp(top, 0, std::max(0, count - PerPage(tree)));
    if (top == s.top) return;
    s.top = top;
    Changed(tree);
}

// ---- Expanding and selecting ----------------------------------------------------------------

TVITEMW ItemRecord(const Node& node, Id id)
{
    TVITEMW item{};
    item.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    item.hItem = Handle(id);
    item.state = node.state;
    item.stateMask = 0xFFFF;
    item.lParam = node.param;
    return item;
}

// Declared ahead because the calls form a ring: SelectItem shows the item through EnsureVisible,
// which may call Expand, which may move the caret through SelectItem.
bool SelectItem(HWND tree, Id id, UINT action);

// Follows the parents upwards. An item does not count as below itself, and the parent is compared
// before it is looked up, so kRoot works as an ancestor too.
bool IsBelow(TreeState& s, Id item, Id ancestor)
{
    for (Node* n = Find(s, item); n; n = Find(s, n->parent))
        if (n->parent == ancestor) return true;
    return false;
}

// Expands or collapses an item, asking the parent first. False when the
// parent refused, the item is gone or has no children to show.
bool Expand(HWND tree, Id id, UINT code)
{
    auto hold = g_trees.Hold(tree);
    Node* node = Find(*hold, id);
    if (!node) return false;
    // Keeps the two action bits and drops other flags. Both bits together mean toggle, which the
    // next line turns into one of the two by the present state.
    UINT action = code & TVE_TOGGLE;
    if (action == TVE_TOGGLE) action = (node->state & TVIS_EXPANDED) ? TVE_COLLAPSE : TVE_EXPAND;
    if (action != TVE_EXPAND && action != TVE_COLLAPSE) return false;
    const bool expanded = (node->state & TVIS_EXPANDED) != 0;
    // Already as wanted, which counts as success, and the parent hears nothing.
    if ((action == TVE_EXPAND) == expanded) return true;
    if (action == TVE_EXPAND && !HasChildren(*node)) return false;
    NMTREEVIEWW n{};
    n.action = action;
    n.itemNew = ItemRecord(*node, id);
    if (Notify(tree, TVN_ITEMEXPANDINGW, &n.hdr)) return false;
    // The owner often fills in the children during the notification just sent, and may as well
    // delete the item, so the pointer from before is not used again.
    if (!g_trees.Alive(tree) || !(node = Find(*hold, id))) return false;
    if (action == TVE_EXPAND)
        node->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    else
        node->state &= ~TVIS_EXPANDED;
    // A collapse would hide a caret further down, so it moves up to the collapsed item. An owner
    // that refuses the move does not stop the collapse; only the loss of the tree or of the item
    // does.
    if (action == TVE_COLLAPSE && IsBelow(*hold, hold->caret, id)) {
        if (!SelectItem(tree, id, TVC_UNKNOWN) && !g_trees.Alive(tree)) return false;
        if (!(node = Find(*hold, id))) return false;
    }
    Changed(tree);
    NMTREEVIEWW after{};
    after.action = action;
    after.itemNew = ItemRecord(*node, id);
    Notify(tree, TVN_ITEMEXPANDEDW, &after.hdr);
    return true;
}

// Shows an item: its ancestors are expanded and the tree scrolled to it.
bool EnsureVisible(HWND tree, Id id)
{
    auto hold = g_trees.Hold(tree);
    if (!Find(*hold, id)) return false;
    std::vector<Id> chain;
    for (Node* n = Find(*hold, id); n && n->parent != kRoot; n = Find(*hold, n->parent))
        chain.push_back(n->parent);
    // The chain was collected from the item upwards and is run backwards, so the outermost
    // ancestor opens first. Each expansion notifies the owner, hence the fresh lookup and the test
    // in every round.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        Node* up = Find(*hold, *it);
        if (up && !(up->state & TVIS_EXPANDED)) Expand(tree, *it, TVE_EXPAND);
        if (!g_trees.Alive(tree)) return false;
    }
    if (!Find(*hold, id)) return false;
    const int line = LineOf(VisibleLines(*hold), id);
    if (line < 0) return false;
    const int page = PerPage(tree);
    // Scrolls no further than needed: an item above the window becomes the first row, one below it
    // the last whole row. With top 0 and a page of 10, row 14 makes top 5, which shows rows 5 to
    // 14.
    if (line < hold->top)
        SetTop(tree, line);
    else if (line >= hold->top + page)
        SetTop(tree, line - page + 1);
    return true;
}

// Moves the caret to `id` (kRoot: none), asking the parent first; TRUE
// from TVN_SELCHANGINGW keeps the caret where it is.
bool SelectItem(HWND tree, Id id, UINT action)
{
    auto hold = g_trees.Hold(tree);
    if (id != kRoot && !Find(*hold, id)) return false;
    const Id old = hold->caret;
    // Choosing the present caret again just brings it into view; the parent is neither asked nor
    // told.
    if (old == id) {
        if (id != kRoot) EnsureVisible(tree, id);
        return true;
    }
    NMTREEVIEWW n{};
    n.action = action;
    if (Node* was = Find(*hold, old)) n.itemOld = ItemRecord(*was, old);
    if (Node* now = Find(*hold, id)) n.itemNew = ItemRecord(*now, id);
    if (Notify(tree, TVN_SELCHANGINGW, &n.hdr)) return false;
    if (!g_trees.Alive(tree)) return false;
    if (id != kRoot && !Find(*hold, id)) return false;
    // Clears hold->caret and not old, because the owner may have moved the caret itself while it
    // was being asked, and two items would otherwise stay marked as selected.
    if (Node* was = Find(*hold, hold->caret)) was->state &= ~TVIS_SELECTED;
    hold->caret = id;
    Node* now = Find(*hold, id);
    if (now) now->state |= TVIS_SELECTED;
    InvalidateRect(tree, nullptr, TRUE);
    // An item that could not be brought into view is still selected; the function stops here only
    // when the tree has gone.
    if (id != kRoot && !EnsureVisible(tree, id) && !g_trees.Alive(tree)) return false;
    NMTREEVIEWW after{};
    after.action = action;
    // The old item may have been deleted since the first notification; its handle is then reported
    // as null rather than stale.
    after.itemOld.hItem = Handle(Find(*hold, old) ? old : kRoot);
    if (Node* was = Find(*hold, old)) after.itemOld = ItemRecord(*was, old);
    if ((now = Find(*hold, id))) after.itemNew = ItemRecord(*now, id);
    Notify(tree, TVN_SELCHANGEDW, &after.hdr);
    return true;
}

LRESULT SelectMessage(HWND tree, WPARAM code, LPARAM lParam)
{
    TreeState& s = StateOf(tree);
    const Id id = IdOf(reinterpret_cast<HTREEITEM>(lParam));
    // Null is let through: it clears the caret or the drop highlight.
    if (id != kRoot && !Find(s, id)) return FALSE;
    switch (code & 0xFF) {
    case TVGN_CARET: return SelectItem(tree, id, TVC_UNKNOWN) ? TRUE : FALSE;
    case TVGN_DROPHILITE:
        s.dropHilite = id;
        InvalidateRect(tree, nullptr, TRUE);
        return TRUE;
    case TVGN_FIRSTVISIBLE: {
        if (!EnsureVisible(tree, id)) return FALSE;
        const int line = LineOf(VisibleLines(StateOf(tree)), id);
        // Near the end the item does not reach the first row, since SetTop leaves no empty rows
        // below the last one.
        SetTop(tree, line);
        return TRUE;
    }
    default: return FALSE;
    }
}

// ---- Items -----------------------------------------------------------------------------------

void PutText(Node& node, LPCWSTR text)
{
    node.asked = text == LPSTR_TEXTCALLBACKW;
    node.text = node.asked ? std::u16string() : TextFrom(text);
    if (node.text.size() > QV_TREEVIEW_TEXT_MAX) node.text.resize(QV_TREEVIEW_TEXT_MAX);
}

// Takes over just the fields named by the mask. Of the state, only the bits in stateMask change:
// mask and state both TVIS_BOLD turn bold on and leave the expansion as it was. TVIS_SELECTED is
// taken out on both sides, so its present value survives whatever the owner passes.
void CopyIn(Node& node, const TVITEMW& in)
{
    if (in.mask & TVIF_TEXT) PutText(node, in.pszText);
    if (in.mask & TVIF_PARAM) node.param = in.lParam;
    if (in.mask & TVIF_IMAGE) node.image = in.iImage;
    if (in.mask & TVIF_SELECTEDIMAGE) node.selectedImage = in.iSelectedImage;
    if (in.mask & TVIF_CHILDREN) node.children = in.cChildren, node.childrenSaid = true;
    // The selection is the caret's alone.
    if (in.mask & TVIF_STATE)
        node.state = (node.state & ~(in.stateMask & ~TVIS_SELECTED)) |
                     (in.state & in.stateMask & ~TVIS_SELECTED);
}

// CompareStringW answers 1, 2 or 3 for less, equal and greater; taking off CSTR_EQUAL, which is 2,
// gives the usual -1, 0 and 1.
int CompareTexts(const std::u16string& a, const std::u16string& b)
{
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(),
                          static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size())) -
           CSTR_EQUAL;
}

LRESULT InsertItem(HWND tree, LPARAM lParam)
{
    const auto* in = reinterpret_cast<const TVINSERTSTRUCTW*>(lParam);
    if (!in) return 0;
    TreeState& s = StateOf(tree);
    Id parentId = kRoot;
    // A stale parent handle fails the insert before an id has been used up.
    if (!ParentNamed(s, in->hParent, parentId)) return 0;
    Node node;
    CopyIn(node, in->item);
    node.parent = parentId;
    const Id id = s.next++;
    // Copied out because node is moved into the map two lines further down, while sorted insertion
    // still needs the text.
    const std::u16string text = node.text;
    const bool asked = node.asked;
    s.nodes.emplace(id, std::move(node));
    std::vector<Id>& kids = s.nodes.at(parentId).kids;
    // The end is the default. It serves TVI_LAST, a sibling that is not under this parent, and
    // TVI_SORT for an item whose text has to be asked for.
    size_t at = kids.size();
    if (in->hInsertAfter == TVI_FIRST) {
        at = 0;
    } else if (in->hInsertAfter == TVI_SORT && !asked) {
        at = 0;
        // Stops at the first sibling with a greater text, so an equal one goes behind those
        // already there: "Pear" lands after "pear". It finds the right place only if the siblings
        // are in order already. A sibling with callback text ends the search, as it has no stored
        // text to compare.
        while (at < kids.size()) {
            const Node& other = s.nodes.at(kids[at]);
            if (other.asked || CompareTexts(text, other.text) < 0) break;
            ++at;
        }
    } else if (in->hInsertAfter != TVI_LAST && in->hInsertAfter != TVI_SORT &&
               in->hInsertAfter != TVI_ROOT) {
        auto after = std::find(kids.begin(), kids.end(), IdOf(in->hInsertAfter));
        if (after != kids.end()) at = static_cast<size_t>(after - kids.begin()) + 1;
    }
    kids.insert(kids.begin() + static_cast<std::ptrdiff_t>(at), id);
    ++s.epoch;
    Changed(tree);
    return reinterpret_cast<LRESULT>(Handle(id));
}

// Lists the children before their parent, which becomes the order of the deletion notices.
void CollectSubtree(const TreeState& s, Id id, std::vector<Id>& out)
{
    for (Id kid : s.nodes.at(id).kids)
        CollectSubtree(s, kid, out);
    out.push_back(id);
}

void EndEdit(HWND tree, bool cancel);

// Deletes an item with its children (TVI_ROOT or null: every item). The
// items leave the tree first, then the parent hears TVN_DELETEITEMW once for
// each, children before their parent; a caret that went moves to the next
// item, the one before, or the parent.
LRESULT DeleteItem(HWND tree, LPARAM lParam)
{
    auto hold = g_trees.Hold(tree);
    HTREEITEM item = reinterpret_cast<HTREEITEM>(lParam);
    // Deleting everything keeps the root itself, since the rest of the code counts on it.
    const bool all = item == nullptr || item == TVI_ROOT;
    const Id id = all ? kRoot : IdOf(item);
    Node* node = all ? FindAny(*hold, kRoot) : Find(*hold, id);
    if (!node) return FALSE;
    // An edit on an item about to go is cancelled while the item is still in the tree, so that
    // EndEdit finds it and can tell the parent.
    if (hold->edit && (all || hold->editItem == id || IsBelow(*hold, hold->editItem, id))) {
        EndEdit(tree, true);
        if (!g_trees.Alive(tree)) return TRUE;
    }
    std::vector<Id> gone;
    if (all) {
        for (Id kid : hold->nodes.at(kRoot).kids)
            CollectSubtree(*hold, kid, gone);
    } else {
        CollectSubtree(*hold, id, gone);
    }
    Id successor = kRoot;
    const bool caretGoes = std::find(gone.begin(), gone.end(), hold->caret) != gone.end();
    // The successor has to be chosen before the item leaves its siblings. Of A, B and C, deleting
    // B picks C, deleting C picks B, and an only child passes the caret to its parent. Under the
    // root that means no caret.
    if (caretGoes && !all) {
        const std::vector<Id>& siblings = hold->nodes.at(node->parent).kids;
        auto at = std::find(siblings.begin(), siblings.end(), id);
        if (at + 1 != siblings.end())
            successor = *(at + 1);
        else if (at != siblings.begin())
            successor = *(at - 1);
        else
            successor = node->parent;
    }
    // Keeps each removed item with its values, so that the parent can still be given the
    // application value after the item has left the tree.
    struct Told
    {
        Id id;
        Node node;
    };
    std::vector<Told> told;
    told.reserve(gone.size());
    if (all) {
        hold->nodes.at(kRoot).kids.clear();
    } else {
        std::vector<Id>& siblings = hold->nodes.at(node->parent).kids;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), id), siblings.end());
    }
    // Every item is out of nodes before the first notice goes out. An owner that uses one of these
    // handles from its notice is refused like with any stale handle.
    for (Id g : gone) {
        auto it = hold->nodes.find(g);
        told.push_back({g, std::move(it->second)});
        hold->nodes.erase(it);
    }
    ++hold->epoch;
    // Reset before anyone is notified, so that a query for the caret during the notices does not
    // return a deleted item.
    if (caretGoes) hold->caret = kRoot;
    if (std::find(gone.begin(), gone.end(), hold->dropHilite) != gone.end())
        hold->dropHilite = kRoot;
    if (std::find(gone.begin(), gone.end(), hold->slowClickItem) != gone.end())
        hold->slowClickItem = kRoot;
    if (IsWindow(tree)) Changed(tree);
    for (const Told& t : told) {
        // Any of the notices may destroy the tree, and no more are sent once that has happened.
        if (!g_trees.Alive(tree)) break;
        NMTREEVIEWW n{};
        n.itemOld = ItemRecord(t.node, t.id);
        Notify(tree, TVN_DELETEITEMW, &n.hdr);
    }
    // The caret moves after all the notices, and SelectItem refuses the successor if the owner has
    // deleted it in the meantime.
    if (caretGoes && successor != kRoot && g_trees.Alive(tree))
        SelectItem(tree, successor, TVC_UNKNOWN);
    return TRUE;
}

LRESULT GetItem(HWND tree, LPARAM lParam)
{
    auto* out = reinterpret_cast<TVITEMW*>(lParam);
    if (!out) return FALSE;
    TreeState& s = StateOf(tree);
    const Id id = IdOf(out->hItem);
    Node* node = Find(s, id);
    if (!node) return FALSE;
    if (out->mask & TVIF_PARAM) out->lParam = node->param;
    if (out->mask & TVIF_IMAGE) out->iImage = node->image;
    if (out->mask & TVIF_SELECTEDIMAGE) out->iSelectedImage = node->selectedImage;
    if (out->mask & TVIF_STATE) out->state = node->state & out->stateMask;
    // Real children win over what the owner said: with any present the answer is 1, without them
    // it is the owner's number, or 0 if it gave none.
    if (out->mask & TVIF_CHILDREN)
        out->cChildren = node->childrenSaid && node->kids.empty() ? node->children
                                                                  : (node->kids.empty() ? 0 : 1);
    // Comes last because ItemText may notify the owner, after which node could no longer be
    // trusted to exist.
    if (out->mask & TVIF_TEXT) CopyTextOut(ItemText(tree, id), out->pszText, out->cchTextMax);
    return TRUE;
}

LRESULT SetItem(HWND tree, LPARAM lParam)
{
    const auto* in = reinterpret_cast<const TVITEMW*>(lParam);
    if (!in) return FALSE;
    TreeState& s = StateOf(tree);
    Node* node = Find(s, IdOf(in->hItem));
    if (!node) return FALSE;
    CopyIn(*node, *in);
    // The new state may expand or collapse the item without any notification, so the rows are
    // counted again.
    Changed(tree);
    return TRUE;
}

LRESULT GetNextItem(HWND tree, WPARAM code, LPARAM lParam)
{
    TreeState& s = StateOf(tree);
    const Id id = IdOf(reinterpret_cast<HTREEITEM>(lParam));
    auto answer = [](Id found) { return reinterpret_cast<LRESULT>(Handle(found)); };
    // These requests ignore the item handed in. The second switch starts from that item, so a
    // stale or null handle gets 0 there.
    switch (code & 0xFF) {
    case TVGN_ROOT: {
        const auto& kids = s.nodes.at(kRoot).kids;
        return kids.empty() ? 0 : answer(kids.front());
    }
    case TVGN_CARET: return answer(s.caret);
    case TVGN_DROPHILITE: return answer(s.dropHilite);
    case TVGN_FIRSTVISIBLE: {
        const std::vector<Line> lines = VisibleLines(s);
        return s.top < static_cast<int>(lines.size()) ? answer(lines[static_cast<size_t>(s.top)].id)
                                                      : 0;
    }
    case TVGN_LASTVISIBLE: {
        const std::vector<Line> lines = VisibleLines(s);
        // The last row of the expanded tree, not the last one that fits in the window.
        return lines.empty() ? 0 : answer(lines.back().id);
    }
    default: break;
    }
    Node* node = Find(s, id);
    if (!node) return 0;
    switch (code & 0xFF) {
    // A top-level item's parent is kRoot, which as a handle is null, so the hidden root is not
    // given away.
    case TVGN_PARENT: return answer(node->parent);
    case TVGN_CHILD: return node->kids.empty() ? 0 : answer(node->kids.front());
    case TVGN_NEXT:
    case TVGN_PREVIOUS: {
        const auto& siblings = s.nodes.at(node->parent).kids;
        auto at = std::find(siblings.begin(), siblings.end(), id);
        if ((code & 0xFF) == TVGN_NEXT) return at + 1 < siblings.end() ? answer(*(at + 1)) : 0;
        return at != siblings.begin() ? answer(*(at - 1)) : 0;
    }
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
        const std::vector<Line> lines = VisibleLines(s);
        const int line = LineOf(lines, id);
        // An item under a collapsed ancestor has no row and therefore no visible neighbours.
        if (line < 0) return 0;
        const int to = line + ((code & 0xFF) == TVGN_NEXTVISIBLE ? 1 : -1);
        return to >= 0 && to < static_cast<int>(lines.size())
                   ? answer(lines[static_cast<size_t>(to)].id)
                   : 0;
    }
    default: return 0;
    }
}

// Orders the children of an item by the owner's comparison of their
// values (or by their texts). The comparison sees the values as they were
// when the sort began; children inserted or deleted meanwhile make the
// order found stale, and the children then stay as they are.
LRESULT SortChildren(HWND tree, HTREEITEM parent, PFNTVCOMPARE compare, LPARAM extra)
{
    auto hold = g_trees.Hold(tree);
    Id parentId = kRoot;
    Node* node = ParentNamed(*hold, parent, parentId);
    if (!node) return FALSE;
    // A copy of what the sort needs, so that the owner's comparison can change the tree without
    // touching the list being sorted.
    struct Entry
    {
        LPARAM param;
        Id id;
        std::u16string text;
    };
    std::vector<Entry> entries;
    for (Id kid : node->kids) {
        const Node& child = hold->nodes.at(kid);
        entries.push_back({child.param, kid, compare ? std::u16string() : child.text});
    }
    // Remembered before the owner's comparison runs. If that inserts an item, the counter goes
    // from say 7 to 8, and the result is dropped below.
    const std::uint64_t epoch = hold->epoch;
    if (compare)
        qvplatform::comctl::MergeSortItems(entries, [&](const Entry& a, const Entry& b) {
            return compare(a.param, b.param, extra);
        });
    else
        qvplatform::comctl::MergeSortItems(
            entries, [](const Entry& a, const Entry& b) { return CompareTexts(a.text, b.text); });
    if (!g_trees.Alive(tree) || hold->epoch != epoch || !(node = FindAny(*hold, parentId)))
        return FALSE;
    for (size_t i = 0; i < entries.size() && i < node->kids.size(); ++i)
        node->kids[i] = entries[i].id;
    InvalidateRect(tree, nullptr, TRUE);
    return TRUE;
}

LRESULT SortChildrenCallback(HWND tree, LPARAM lParam)
{
    const auto* sort = reinterpret_cast<const TVSORTCB*>(lParam);
    if (!sort || !sort->lpfnCompare) return FALSE;
    return SortChildren(tree, sort->hParent, sort->lpfnCompare, sort->lParam);
}

// ---- Hit tests ---------------------------------------------------------------------------------

Id HitTestAt(HWND tree, POINT p, UINT& flags)
{
    TreeState& s = StateOf(tree);
    RECT client;
    GetClientRect(tree, &client);
    flags = 0;
    if (p.x < 0) flags |= TVHT_TOLEFT;
    if (p.x >= client.right) flags |= TVHT_TORIGHT;
    if (p.y < 0) flags |= TVHT_ABOVE;
    if (p.y >= client.bottom) flags |= TVHT_BELOW;
    if (flags) return kRoot;
    const std::vector<Line> lines = VisibleLines(s);
    // With top 2 and a height of 19, y = 40 falls on row 2 + 2 = 4.
    const int line = s.top + p.y / ItemHeight(tree);
    if (line < 0 || line >= static_cast<int>(lines.size())) {
        flags = TVHT_NOWHERE;
        return kRoot;
    }
    const Line at = lines[static_cast<size_t>(line)];
    const Parts parts = PartsOf(tree, line, at);
    if (!g_trees.Alive(tree)) return kRoot;
    Node* node = Find(StateOf(tree), at.id);
    if (!node) {
        flags = TVHT_NOWHERE;
        return kRoot;
    }
    // The same conditions under which DrawLines draws a button. The two have to stay alike, or
    // clicks would toggle items that show no button.
    const bool buttons = (StyleOf(tree) & TVS_HASBUTTONS) && HasChildren(*node) &&
                         (at.level > 0 || (StyleOf(tree) & TVS_LINESATROOT));
    // The columns are tested from left to right, so each comparison needs just the right edge of
    // its column.
    if (p.x < parts.button.left)
        flags = TVHT_ONITEMINDENT;
    else if (p.x < parts.button.right)
        flags = buttons ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
    else if (p.x < parts.image.right)
        flags = TVHT_ONITEMICON;
    else if (p.x < parts.label.right)
        flags = TVHT_ONITEMLABEL;
    else
        flags = TVHT_ONITEMRIGHT;
    return at.id;
}

LRESULT HitTest(HWND tree, LPARAM lParam)
{
    auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
    if (!info) return 0;
    UINT flags = 0;
    const Id id = HitTestAt(tree, info->pt, flags);
    info->flags = flags;
    info->hItem = Handle(id);
    return reinterpret_cast<LRESULT>(info->hItem);
}

// The rectangle of a shown item: its label with wParam TRUE, else its row.
LRESULT GetItemRect(HWND tree, WPARAM labelOnly, LPARAM lParam)
{
    auto* r = reinterpret_cast<RECT*>(lParam);
    if (!r) return FALSE;
    HTREEITEM item;
    // The caller passes the handle in the first bytes of the rectangle that is to receive the
    // answer. It is read with memcpy because the memory is typed as RECT, and before the answer
    // overwrites it.
    std::memcpy(&item, r, sizeof item);
    TreeState& s = StateOf(tree);
    const Id id = IdOf(item);
    if (!Find(s, id)) return FALSE;
    const std::vector<Line> lines = VisibleLines(s);
    const int line = LineOf(lines, id);
    // An item under a collapsed ancestor has no rectangle. One that is merely scrolled out of the
    // window does get one, outside the client area.
    if (line < 0) return FALSE;
    const Parts parts = PartsOf(tree, line, lines[static_cast<size_t>(line)]);
    *r = labelOnly ? parts.label : parts.row;
    return TRUE;
}

// ---- Label editing -----------------------------------------------------------------------------

// Whether the edit is the one the tree has going on.
bool Editing(HWND tree, HWND edit)
{
    const TreeState* s = g_trees.Find(tree);
    return s && s->edit == edit;
}

// The edit is made over the label, then the parent is asked
// (TVN_BEGINLABELEDITW, where it may take the edit with TVM_GETEDITCONTROL;
// TRUE cancels).
LRESULT EditLabel(HWND tree, Id id)
{
    auto hold = g_trees.Hold(tree);
    // An edit still going on is ended first and its text offered to the parent, not thrown away.
    EndEdit(tree, false);
    if (!g_trees.Alive(tree) || !Find(*hold, id)) return 0;
    SetFocus(tree);
    if (!EnsureVisible(tree, id)) return 0;
    const std::vector<Line> lines = VisibleLines(*hold);
    const int line = LineOf(lines, id);
    if (line < 0) return 0;
    const Parts parts = PartsOf(tree, line, lines[static_cast<size_t>(line)]);
    const std::u16string text = ItemText(tree, id);
    if (!g_trees.Alive(tree) || !Find(*hold, id)) return 0;
    RECT client;
    GetClientRect(tree, &client);
    // Room to type: 40 pixels more than the label and at least 80, but not past the window's right
    // edge unless fewer than 40 would be left. A 30 pixel label at 50 in a window of 200 gets
    // min(80, 150) = 80.
    const int width = std::max<int>(parts.label.right - parts.label.left + 40, 80);
    HWND edit = qvplatform::comctl::CreateLabelEdit(
        tree, text, parts.label.left - 1, parts.label.top,
        std::min<int>(width, std::max<int>(40, client.right - parts.label.left)),
        parts.label.bottom - parts.label.top, hold->font, QV_TREEVIEW_TEXT_MAX,
        {&Editing, &EndEdit});
    if (!edit) return 0;
    // Recorded before the parent is asked, since TVM_GETEDITCONTROL answers from here during that
    // notification.
    hold->edit = edit;
    hold->editItem = id;
    WCHAR buffer[QV_TREEVIEW_TEXT_MAX + 1] = {};
    CopyTextOut(text, buffer, QV_TREEVIEW_TEXT_MAX + 1);
    const Node* node = Find(*hold, id);
    NMTVDISPINFOW info{};
    info.item.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
    info.item.hItem = Handle(id);
    info.item.state = node->state;
    info.item.lParam = node->param;
    info.item.pszText = buffer;
    info.item.cchTextMax = QV_TREEVIEW_TEXT_MAX + 1;
    const LRESULT refused = Notify(tree, TVN_BEGINLABELEDITW, &info.hdr);
    if (!g_trees.Alive(tree)) return 0;
    // Besides refusing, the owner may have ended this edit or deleted the item while it was asked.
    // The edit is destroyed here only if it is still the tree's own.
    if (refused || hold->edit != edit || !Find(*hold, id)) {
        if (hold->edit == edit) {
            // Cleared before the window is destroyed, so that messages sent by the destruction
            // find no edit in progress and do not run EndEdit.
            hold->edit = nullptr;
            hold->editItem = kRoot;
            DestroyWindow(edit);
        }
        return 0;
    }
    // The edit becomes visible only now that the parent has agreed, so a refused one does not
    // flash up.
    qvplatform::comctl::ShowLabelEdit(edit);
    return reinterpret_cast<LRESULT>(edit);
}

// Takes the edit down and tells the parent its text (none when cancelled);
// TRUE from the parent makes the text the item's.
void EndEdit(HWND tree, bool cancel)
{
    auto hold = g_trees.Hold(tree);
    if (!hold || !hold->edit || hold->ending) return;
    hold->ending = true;
    HWND edit = hold->edit;
    const Id id = hold->editItem;
    WCHAR buffer[QV_TREEVIEW_TEXT_MAX + 1] = {};
    // Has to be read before the window is destroyed.
    GetWindowTextW(edit, buffer, QV_TREEVIEW_TEXT_MAX + 1);
    // From here on the tree has no edit, so calls that come in while the window is destroyed see
    // it as finished.
    hold->edit = nullptr;
    hold->editItem = kRoot;
    // The focus returns to the tree only if the edit had it; when the user has gone to another
    // window it is left there.
    const bool hadFocus = GetFocus() == edit;
    DestroyWindow(edit);
    if (hadFocus && IsWindow(tree)) SetFocus(tree);
    if (Node* node = g_trees.Alive(tree) ? Find(*hold, id) : nullptr) {
        NMTVDISPINFOW info{};
        info.item.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_PARAM;
        info.item.hItem = Handle(id);
        info.item.lParam = node->param;
        // A null text is how the parent learns that the edit was cancelled.
        info.item.pszText = cancel ? nullptr : buffer;
        info.item.cchTextMax = QV_TREEVIEW_TEXT_MAX + 1;
        const LRESULT keep = Notify(tree, TVN_ENDLABELEDITW, &info.hdr);
        if (keep && !cancel && g_trees.Alive(tree) && (node = Find(*hold, id))) {
            // An item that keeps its own text takes the new one. For a callback item the text is
            // the owner's, so it is passed on with TVN_SETDISPINFOW.
            if (!node->asked)
                PutText(*node, buffer);
            else
                Notify(tree, TVN_SETDISPINFOW, &info.hdr);
            if (g_trees.Alive(tree)) Changed(tree);
        }
    }
    // The held record is still there even if the tree was destroyed on the way.
    hold->ending = false;
}

// ---- Mouse and keys
// ------------------------------------------------------------------------------

LRESULT TellPlain(HWND tree, UINT code)
{
    NMHDR n{};
    return Notify(tree, code, &n);
}

LRESULT MouseDown(HWND tree, LPARAM lParam)
{
    auto hold = g_trees.Hold(tree);
    if (hold->edit) EndEdit(tree, false);
    if (!g_trees.Alive(tree)) return 0;
    // Taken before the focus is set, because the click that brings the focus to the tree must not
    // start an edit.
    const bool hadFocus = GetFocus() == tree;
    if (!hadFocus) SetFocus(tree);
    if (!g_trees.Alive(tree)) return 0;
    // A new press calls off an edit still waiting from the one before.
    KillTimer(tree, kEditTimer);
    hold->slowClickItem = kRoot;
    UINT flags = 0;
    const Id id = HitTestAt(tree, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, flags);
    if (id != kRoot && g_trees.Alive(tree)) {
        if (flags & TVHT_ONITEMBUTTON) {
            Expand(tree, id, TVE_TOGGLE);
        } else if (flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON) ||
                   ((StyleOf(tree) & TVS_FULLROWSELECT) &&
                    (flags & (TVHT_ONITEMRIGHT | TVHT_ONITEMINDENT)))) {
            // A second, slow click on the label of the caret edits it.
            if (id == hold->caret && hadFocus && (flags & TVHT_ONITEMLABEL) &&
                (StyleOf(tree) & TVS_EDITLABELS)) {
                hold->slowClickItem = id;
                // The wait is the double-click time: if a second press comes within it,
                // DoubleClick stops the timer and the item is toggled instead of edited.
                SetTimer(tree, kEditTimer, GetDoubleClickTime(), nullptr);
            } else {
                // May end in a refusal by the parent; the click is reported with NM_CLICK either
                // way, as long as the tree exists.
                SelectItem(tree, id, TVC_BYMOUSE);
            }
        }
    }
    if (g_trees.Alive(tree)) TellPlain(tree, NM_CLICK);
    return 0;
}

LRESULT DoubleClick(HWND tree, LPARAM lParam)
{
    auto hold = g_trees.Hold(tree);
    KillTimer(tree, kEditTimer);
    hold->slowClickItem = kRoot;
    UINT flags = 0;
    const Id id = HitTestAt(tree, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, flags);
    // The second of two quick presses on a button arrives as a double click and has to toggle like
    // the first, so it is not reported as NM_DBLCLK.
    if (flags & TVHT_ONITEMBUTTON) {
        Expand(tree, id, TVE_TOGGLE);
        return 0;
    }
    // A nonzero answer from the parent suppresses the toggling of the item.
    if (TellPlain(tree, NM_DBLCLK) || !g_trees.Alive(tree)) return 0;
    if (id != kRoot && (flags & TVHT_ONITEM)) Expand(tree, id, TVE_TOGGLE);
    return 0;
}

// Leaves the caret where it is. The parent hears NM_RCLICK first, and only if it answers zero is
// WM_CONTEXTMENU sent, with the place in screen coordinates.
LRESULT RightDown(HWND tree, LPARAM lParam)
{
    auto hold = g_trees.Hold(tree);
    if (GetFocus() != tree) SetFocus(tree);
    if (!g_trees.Alive(tree)) return 0;
    if (!TellPlain(tree, NM_RCLICK) && g_trees.Alive(tree)) {
        POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(tree, &screen);
        SendMessageW(GetParent(tree), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(tree),
                     MAKELPARAM(screen.x, screen.y));
    }
    return 0;
}

LRESULT EditTimer(HWND tree)
{
    // Timers repeat until killed, and this one should fire once.
    KillTimer(tree, kEditTimer);
    TreeState& s = StateOf(tree);
    const Id id = s.slowClickItem;
    s.slowClickItem = kRoot;
    // The caret or the focus may have moved during the wait, and the click then no longer means an
    // edit.
    if (id != kRoot && id == s.caret && GetFocus() == tree) EditLabel(tree, id);
    return 0;
}

LRESULT KeyDown(HWND tree, WPARAM key, LPARAM lParam)
{
    auto hold = g_trees.Hold(tree);
    NMTVKEYDOWN n{};
    n.wVKey = static_cast<WORD>(key);
    n.flags = static_cast<UINT>(HIWORD(lParam));
    // The parent hears of each key before the tree acts on it. As it may change the items, the
    // lines and the caret's row are looked up after the notification.
    Notify(tree, TVN_KEYDOWN, &n.hdr);
    if (!g_trees.Alive(tree)) return 0;
    if (key == VK_RETURN) {
        TellPlain(tree, NM_RETURN);
        return 0;
    }
    const std::vector<Line> lines = VisibleLines(*hold);
    if (lines.empty()) return 0;
    // -1 when there is no caret; up and down then both go to the first row.
    const int line = LineOf(lines, hold->caret);
    const int last = static_cast<int>(lines.size()) - 1, page = PerPage(tree);
    Node* node = Find(*hold, hold->caret);
    int target = -1;
    switch (key) {
    case VK_UP: target = line < 0 ? 0 : std::max(0, line - 1); break;
    case VK_DOWN: target = line < 0 ? 0 : std::min(last, line + 1); break;
    case VK_HOME: target = 0; break;
    case VK_END: target = last; break;
    // A page is one row less than what fits, so one row stays as a landmark: with a page of 10,
    // row 25 goes up to 16 or down to 34.
    case VK_PRIOR: target = std::max(0, line - page + 1); break;
    case VK_NEXT: target = std::min(last, std::max(0, line) + page - 1); break;
    case VK_ADD:
        if (node) Expand(tree, hold->caret, TVE_EXPAND);
        return 0;
    case VK_SUBTRACT:
        if (node) Expand(tree, hold->caret, TVE_COLLAPSE);
        return 0;
    case VK_RIGHT:
        if (!node) return 0;
        // The first press opens the item and the next one enters it. Left works the other way
        // round: it closes an open item and otherwise goes to the parent.
        if (!(node->state & TVIS_EXPANDED))
            Expand(tree, hold->caret, TVE_EXPAND);
        else if (!node->kids.empty())
            SelectItem(tree, node->kids.front(), TVC_BYKEYBOARD);
        return 0;
    case VK_LEFT:
        if (!node) return 0;
        if (node->state & TVIS_EXPANDED)
            Expand(tree, hold->caret, TVE_COLLAPSE);
        else if (node->parent != kRoot)
            SelectItem(tree, node->parent, TVC_BYKEYBOARD);
        return 0;
    default: return 0;
    }
    SelectItem(tree, lines[static_cast<size_t>(target)].id, TVC_BYKEYBOARD);
    return 0;
}

// ---- Painting
// ------------------------------------------------------------------------------------

void DottedLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour)
{
    // Every other pixel, as the lines of a tree are drawn.
    if (x1 == x2)
        for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) {
            if ((x1 + y) % 2 == 0) SetPixel(dc, x1, y, colour);
        }
    else
        for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x)
            if ((x + y1) % 2 == 0) SetPixel(dc, x, y1, colour);
}

void DrawButton(HDC dc, int cx, int cy, bool expanded)
{
    // Right and bottom edges are exclusive, so the box is 9 by 9 pixels around the centre and the
    // bars inside are 5 long. The upright bar, for a collapsed item, turns the minus into a plus.
    RECT box{cx - 4, cy - 4, cx + 5, cy + 5};
    FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
    RECT minus{cx - 2, cy, cx + 3, cy + 1};
    FillRect(dc, &minus, GetSysColorBrush(COLOR_WINDOWTEXT));
    if (!expanded) {
        RECT plus{cx, cy - 2, cx + 1, cy + 3};
        FillRect(dc, &plus, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
}

bool HasNextSibling(TreeState& s, Id id)
{
    const Node* node = Find(s, id);
    if (!node) return false;
    const auto& siblings = s.nodes.at(node->parent).kids;
    return !siblings.empty() && siblings.back() != id;
}

void DrawLines(HWND tree, HDC dc, const Line& at, const Parts& parts)
{
    TreeState& s = StateOf(tree);
    const DWORD style = StyleOf(tree);
    const Node* node = Find(s, at.id);
    if (!node) return;
    const bool rootColumn = (style & TVS_LINESATROOT) != 0;
    const int cy = (parts.row.top + parts.row.bottom) / 2;
    const int cx = (parts.button.left + parts.button.right) / 2;
    // Without TVS_LINESATROOT the top-level items have no column to their left, so they get
    // neither lines nor a button.
    const bool ownColumn = at.level > 0 || rootColumn;
    const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
    if ((style & TVS_HASLINES) && ownColumn) {
        DottedLine(dc, cx, cy, parts.button.right - 1, cy, grey);
        // The very first item has nothing above it, so its upright line starts at its own middle
        // instead of the top of the row.
        const bool first = node->parent == kRoot && s.nodes.at(kRoot).kids.front() == at.id;
        // Runs on to the bottom of the row when a sibling follows, and otherwise stops at the
        // middle, which makes the corner of the last child.
        DottedLine(dc, cx, first ? cy : parts.row.top, cx,
                   HasNextSibling(s, at.id) ? parts.row.bottom - 1 : cy, grey);
        // The lines of the ancestors that have siblings after them pass by.
        int level = at.level - 1;
        // Goes up one ancestor and one level at a time. For an item at level 2 the parent is
        // checked for the column of level 1 and the grandparent for that of level 0; an ancestor
        // that is the last among its siblings leaves its column empty.
        for (Id up = node->parent; up != kRoot && level >= 0; --level) {
            const Node* ancestor = Find(s, up);
            if (!ancestor) break;
            if ((level > 0 || rootColumn) && HasNextSibling(s, up)) {
                const int x = ItemLeft(tree, level) - s.indent / 2;
                DottedLine(dc, x, parts.row.top, x, parts.row.bottom - 1, grey);
            }
            up = ancestor->parent;
        }
    }
    if ((style & TVS_HASBUTTONS) && ownColumn && HasChildren(*node))
        DrawButton(dc, cx, cy, (node->state & TVIS_EXPANDED) != 0);
}

// Draws one row. False means that the tree was destroyed by a notification and Paint has to stop;
// an item that has merely been deleted is skipped with true.
bool PaintLine(HWND tree, HDC dc, int line, const Line& at, bool itemDraw, HGDIOBJ normal)
{
    auto hold = g_trees.Hold(tree);
    const Parts parts = PartsOf(tree, line, at);
    if (!g_trees.Alive(tree)) return false;
    Node* node = Find(*hold, at.id);
    if (!node) return true;
    const bool focus = GetFocus() == tree;
    const bool caret = at.id == hold->caret;
    // shown covers any highlight, strong the full selection colours. A caret without the focus is
    // shown only with TVS_SHOWSELALWAYS and then in the grey face colour, while the drop target
    // gets the full colours regardless of the focus.
    const bool shown =
        (caret && (focus || (StyleOf(tree) & TVS_SHOWSELALWAYS))) || at.id == hold->dropHilite;
    const bool strong = (caret && focus) || at.id == hold->dropHilite;
    DrawLines(tree, dc, at, parts);
    HGDIOBJ font = FontFor(tree, *node);
    SelectObject(dc, font);
    NMTVCUSTOMDRAW draw{};
    draw.nmcd.hdc = dc;
    draw.nmcd.rc = parts.row;
    draw.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(Handle(at.id));
    draw.nmcd.uItemState = (shown ? CDIS_SELECTED : 0) | (caret && focus ? CDIS_FOCUS : 0);
    draw.nmcd.lItemlParam = node->param;
    draw.clrText = strong ? GetSysColor(COLOR_HIGHLIGHTTEXT) : Colour(hold->text, COLOR_WINDOWTEXT);
    draw.clrTextBk = strong  ? GetSysColor(COLOR_HIGHLIGHT)
                     : shown ? GetSysColor(COLOR_3DFACE)
                             : Colour(hold->background, COLOR_WINDOW);
    draw.iLevel = at.level;
    LRESULT answer = CDRF_DODEFAULT;
    // The parent may change clrText and clrTextBk in the structure, and the drawing below uses
    // whatever it leaves there.
    if (itemDraw) {
        draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        answer = Notify(tree, NM_CUSTOMDRAW, &draw.nmcd.hdr);
        if (!g_trees.Alive(tree)) return false;
        if (!(node = Find(*hold, at.id))) return true;
    }
    // Without CDRF_NEWFONT the item's own font is put back, in case the parent selected another.
    // With it, the parent's font stays and is used both to measure and to draw the label.
    if (!(answer & CDRF_NEWFONT)) SelectObject(dc, font);
    if (answer & CDRF_SKIPDEFAULT) return true;
    if (hold->images) {
        const int image = ItemImage(tree, at.id);
        if (!g_trees.Alive(tree)) return false;
        int cx = 0, cy = 0;
        ImageList_GetIconSize(hold->images, &cx, &cy);
        // A negative index means that there is no image, and the space for it stays empty.
        if (image >= 0)
            ImageList_Draw(hold->images, image, dc, parts.image.left,
                           parts.image.top + (parts.image.bottom - parts.image.top - cy) / 2,
                           ILD_TRANSPARENT);
    }
    const std::u16string text = ItemText(tree, at.id);
    if (!g_trees.Alive(tree)) return false;
    // The label is as wide as the text in the font drawn with.
    RECT label = parts.label;
    label.right = label.left + qvplatform::comctl::TextSize(dc, text).cx + 4;
    // Paint has already filled the window with the tree's background, so a label needs filling
    // only when its colour differs.
    if (draw.clrTextBk != Colour(hold->background, COLOR_WINDOW)) {
        HBRUSH brush = CreateSolidBrush(draw.clrTextBk);
        FillRect(dc, &label, brush);
        DeleteObject(brush);
    }
    SetTextColor(dc, draw.clrText);
    RECT textRect{label.left + 2, label.top, label.right, label.bottom};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (caret && focus) DrawFocusRect(dc, &label);
    SelectObject(dc, normal);
    if (itemDraw && (answer & CDRF_NOTIFYPOSTPAINT)) {
        draw.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
        Notify(tree, NM_CUSTOMDRAW, &draw.nmcd.hdr);
        if (!g_trees.Alive(tree)) return false;
    }
    return true;
}

LRESULT Paint(HWND tree)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(tree, &ps);
    if (!dc) return 0;
    auto hold = g_trees.Hold(tree);
    RECT client;
    GetClientRect(tree, &client);
    HBRUSH background = CreateSolidBrush(Colour(hold->background, COLOR_WINDOW));
    // WM_ERASEBKGND does nothing, so the whole background is filled here, before the parent has
    // its say on the drawing.
    FillRect(dc, &client, background);
    DeleteObject(background);
    HGDIOBJ normal = qvplatform::comctl::FontOrDefault(hold->font);
    HGDIOBJ oldFont = SelectObject(dc, normal);
    SetBkMode(dc, TRANSPARENT);
    NMTVCUSTOMDRAW draw{};
    draw.nmcd.hdc = dc;
    draw.nmcd.rc = client;
    draw.nmcd.dwDrawStage = CDDS_PREPAINT;
    // The answer steers the rest: CDRF_SKIPDEFAULT leaves the items out, CDRF_NOTIFYITEMDRAW
    // offers each of them to the parent, and CDRF_NOTIFYPOSTPAINT asks for one more call at the
    // end.
    const LRESULT answer = Notify(tree, NM_CUSTOMDRAW, &draw.nmcd.hdr);
    bool alive = g_trees.Alive(tree);
    if (alive && !(answer & CDRF_SKIPDEFAULT)) {
        const std::vector<Line> lines = VisibleLines(*hold);
        const int height = ItemHeight(tree);
        // Rounded up so that a partly visible last row is drawn too: 100 pixels at 19 each make 6
        // rows, where PerPage counts 5.
        const int shown = (static_cast<int>(client.bottom) + height - 1) / height;
        for (int i = hold->top;
             alive && i < hold->top + shown && i < static_cast<int>(lines.size()); ++i)
            alive = PaintLine(tree, dc, i, lines[static_cast<size_t>(i)],
                              (answer & CDRF_NOTIFYITEMDRAW) != 0, normal);
        if (alive && (answer & CDRF_NOTIFYPOSTPAINT)) {
            draw.nmcd.dwDrawStage = CDDS_POSTPAINT;
            Notify(tree, NM_CUSTOMDRAW, &draw.nmcd.hdr);
        }
    }
    // Reached even when the tree was destroyed during a notification, as the DC needs its old font
    // back and BeginPaint its EndPaint.
    SelectObject(dc, oldFont);
    EndPaint(tree, &ps);
    return 0;
}

// ---- The rest
// --------------------------------------------------------------------------------------

LRESULT SetImages(HWND tree, WPARAM which, LPARAM images)
{
    TreeState& s = StateOf(tree);
    HIMAGELIST& slot = which == TVSIL_STATE ? s.stateImages : s.images;
    HIMAGELIST old = slot;
    slot = reinterpret_cast<HIMAGELIST>(images);
    int cx = 0, cy = 0;
    if (which == TVSIL_NORMAL && slot && ImageList_GetIconSize(slot, &cx, &cy))
        s.indent = std::max(s.indent, cx + 3);
    Changed(tree);
    return reinterpret_cast<LRESULT>(old);
}

LRESULT Focus(HWND tree, UINT code)
{
    // The colour of the caret item depends on the focus, so the tree is repainted at every change.
    InvalidateRect(tree, nullptr, TRUE);
    TellPlain(tree, code);
    return 0;
}

LRESULT Forget(HWND tree, WPARAM wParam, LPARAM lParam)
{
    // The bold font is the one drawing object that the tree creates and keeps, so it is deleted
    // here, before the record that holds it goes.
    if (TreeState* s = g_trees.Find(tree); s && s->bold) DeleteObject(s->bold);
    g_trees.Forget(tree);
    return DefWindowProcW(tree, WM_NCDESTROY, wParam, lParam);
}

LRESULT CALLBACK TreeViewProc(HWND tree, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case TVM_INSERTITEMW: return InsertItem(tree, lParam);
    case TVM_DELETEITEM: return DeleteItem(tree, lParam);
    case TVM_EXPAND:
        return Expand(tree, IdOf(reinterpret_cast<HTREEITEM>(lParam)), static_cast<UINT>(wParam))
                   ? TRUE
                   : FALSE;
    case TVM_GETITEMRECT: return GetItemRect(tree, wParam, lParam);
    // The hidden root is in the map but is not an item.
    case TVM_GETCOUNT: return static_cast<LRESULT>(StateOf(tree).nodes.size() - 1);
    case TVM_GETINDENT: return StateOf(tree).indent;
    case TVM_SETINDENT:
        StateOf(tree).indent = static_cast<int>(std::clamp<WPARAM>(wParam, 4, kMaxMetric));
        Changed(tree);
        return 0;
    case TVM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE ? StateOf(tree).stateImages
                                                               : StateOf(tree).images);
    case TVM_SETIMAGELIST: return SetImages(tree, wParam, lParam);
    case TVM_GETNEXTITEM: return GetNextItem(tree, wParam, lParam);
    case TVM_SELECTITEM: return SelectMessage(tree, wParam, lParam);
    case TVM_GETITEMW: return GetItem(tree, lParam);
    case TVM_SETITEMW: return SetItem(tree, lParam);
    case TVM_GETITEMSTATE: {
        Node* node = Find(StateOf(tree), IdOf(reinterpret_cast<HTREEITEM>(wParam)));
        return node ? static_cast<LRESULT>(node->state & static_cast<UINT>(lParam)) : 0;
    }
    case TVM_EDITLABELW: return EditLabel(tree, IdOf(reinterpret_cast<HTREEITEM>(lParam)));
    case TVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(StateOf(tree).edit);
    case TVM_ENDEDITLABELNOW: EndEdit(tree, wParam != 0); return TRUE;
    case TVM_GETVISIBLECOUNT: return PerPage(tree);
    case TVM_HITTEST: return HitTest(tree, lParam);
    case TVM_ENSUREVISIBLE:
        return EnsureVisible(tree, IdOf(reinterpret_cast<HTREEITEM>(lParam))) ? TRUE : FALSE;
    case TVM_SORTCHILDRENCB: return SortChildrenCallback(tree, lParam);
    case TVM_SORTCHILDREN:
        return SortChildren(tree, reinterpret_cast<HTREEITEM>(lParam), nullptr, 0);
    case TVM_SETITEMHEIGHT: {
        // Taken first, since the answer is the height in force until now, which may have come from
        // the font. A wParam that is zero or negative, such as -1, goes back to the font's height.
        const int old = ItemHeight(tree);
        StateOf(tree).itemHeight = static_cast<INT_PTR>(wParam) > 0
                                       ? static_cast<int>(std::min<WPARAM>(wParam, kMaxMetric))
                                       : 0;
        Changed(tree);
        return old;
    }
    case TVM_GETITEMHEIGHT: return ItemHeight(tree);
    case TVM_SETBKCOLOR: {
        const COLORREF old = StateOf(tree).background;
        StateOf(tree).background = static_cast<COLORREF>(lParam);
        InvalidateRect(tree, nullptr, TRUE);
        // A colour that was not set is reported as -1, not as the CLR_DEFAULT used inside.
        return static_cast<LRESULT>(old == CLR_DEFAULT ? static_cast<COLORREF>(-1) : old);
    }
    case TVM_GETBKCOLOR:
        return static_cast<LRESULT>(StateOf(tree).background == CLR_DEFAULT
                                        ? static_cast<COLORREF>(-1)
                                        : StateOf(tree).background);
    case TVM_SETTEXTCOLOR: {
        const COLORREF old = StateOf(tree).text;
        StateOf(tree).text = static_cast<COLORREF>(lParam);
        InvalidateRect(tree, nullptr, TRUE);
        return static_cast<LRESULT>(old == CLR_DEFAULT ? static_cast<COLORREF>(-1) : old);
    }
    case TVM_GETTEXTCOLOR:
        return static_cast<LRESULT>(StateOf(tree).text == CLR_DEFAULT ? static_cast<COLORREF>(-1)
                                                                      : StateOf(tree).text);
    case WM_SETFONT:
        StateOf(tree).font = reinterpret_cast<HFONT>(wParam);
        Changed(tree);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(qvplatform::comctl::FontOrDefault(StateOf(tree).font));
    case WM_SIZE: Changed(tree); return 0;
    case WM_LBUTTONDOWN: return MouseDown(tree, lParam);
    case WM_LBUTTONDBLCLK: return DoubleClick(tree, lParam);
    case WM_RBUTTONDOWN: return RightDown(tree, lParam);
    case WM_TIMER:
        if (wParam == kEditTimer) return EditTimer(tree);
        return DefWindowProcW(tree, message, wParam, lParam);
    case WM_KEYDOWN: return KeyDown(tree, wParam, lParam);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS: return Focus(tree, NM_SETFOCUS);
    case WM_KILLFOCUS: return Focus(tree, NM_KILLFOCUS);
    case WM_VSCROLL: {
        const TreeState& s = StateOf(tree);
        // A page scroll leaves one row in common with the page before, but moves by at least one.
        const int page = std::max(1, PerPage(tree) - 1);
        SetTop(tree, qvplatform::ScrollTarget(tree, SB_VERT, wParam, s.top, 1, page, 1 << 30));
        return 0;
    }
    case WM_MOUSEWHEEL:
        // Three rows for each full notch: a delta of 120 lowers top by 3, and SetTop clamps the
        // result.
        SetTop(tree, StateOf(tree).top - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3);
        return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return Paint(tree);
    // The owner frees what its items carry on their deletion notices, so
    // the items are deleted with the notices while the owner is there.
    case WM_DESTROY:
        // The timer is stopped before the items go, so no edit can start while they are being
        // deleted. Deleting the root's children also cancels an edit in progress.
        KillTimer(tree, kEditTimer);
        DeleteItem(tree, reinterpret_cast<LPARAM>(TVI_ROOT));
        return 0;
    case WM_NCDESTROY: return Forget(tree, wParam, lParam);
    default: return DefWindowProcW(tree, message, wParam, lParam);
    }
}

void RegisterTreeViewClass()
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // Without CS_DBLCLKS the window would get no WM_LBUTTONDBLCLK, and DoubleClick would not run.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = TreeViewProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = WC_TREEVIEWW;
    qvplatform::RegisterSystemClass(wc, 0);
}

// Passes the registration function on while the program's statics are initialised; nothing reads
// the constant, hence maybe_unused.
[[maybe_unused]] const bool g_registered =
    qvplatform::AddSystemClassProvider(&RegisterTreeViewClass);

} // namespace
