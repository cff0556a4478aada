// The menu bar in a window's frame, and open menus: the bar's popups, the
// window menu and popup menus, tracked with the mouse and the keys in a
// loop of their own. Open popups are windows of the menu class, owned by
// the window whose menu they show. One menu is open at a time.
#include "platform/user/menu_tracking.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/core/last_error.h"
#include "platform/core/text.h"
#include "platform/gdi.h"
#include "platform/user/dialog_answers.h"
#include "platform/user/window_store.h"

namespace qvplatform {
namespace {

// A snapshot of one menu entry, taken by ReadItems. Tracking and painting work from this copy, so
// a change the program makes to the menu shows only once the items are read again.
struct Item {
    UINT type = 0;
    UINT state = 0;
    UINT id = 0;
    HMENU sub = nullptr;
    ULONG_PTR data = 0;
    HBITMAP bitmap = nullptr;
    std::u16string text;
    RECT rect{}; // bar items: window coordinates; popup items: the popup's client area
};

// One step in the chain of open menus. The item rectangles are relative to the popup's client
// area, or to the owner's window when `window` is null, so hit testing and placement must check
// which kind of level they have. `selected` indexes `items`, with -1 for no selection.
struct Level {
    HMENU menu = nullptr;
    HWND window = nullptr; // the popup; null for the bar
    std::vector<Item> items;
    int selected = -1;
    bool isBar = false;
    bool system = false; // a window menu
};

// The state of one menu loop, living on the stack of the function that started it. `levels` runs
// from the outermost menu to the deepest: in bar mode entry 0 is the bar and popups start at 1,
// otherwise entry 0 is the first popup. Handlers end the loop by setting `done`; they don't unwind
// it themselves. `chosen` stays 0 when no command was picked.
struct Tracker {
    HWND owner = nullptr;
    bool barMode = false;
    bool system = false;
    // When false, the owner gets none of the menu messages, including those that measure and draw
    // owner-drawn items.
    bool notify = true;
    bool done = false;
    UINT chosen = 0;
    std::vector<Level> levels;
};

// Points at the running loop's Tracker and is null otherwise. Begin sets it and Run clears it
// before the Tracker goes out of scope. While it is set Begin refuses another menu, so message
// handlers can't start a nested loop.
Tracker* g_tracker = nullptr;

// Pixel sizes shared by LayOutPopup, which reserves the columns, and PaintPopupItem, which draws
// into them; the two must agree or text runs into the check mark or the arrow.
constexpr int kCheckColumn = 22;
constexpr int kArrowColumn = 22;
constexpr int kAcceleratorGap = 24;
constexpr int kSeparatorHeight = 8;
// Added on both sides of a bar label, so a label 30 pixels wide makes an item of 44.
constexpr int kBarPadding = 7;
constexpr WCHAR kMenuClass[] = u"#32768";

bool IsSeparator(const Item& item) { return (item.type & MFT_SEPARATOR) != 0; }
bool IsOwnerDrawn(const Item& item) { return (item.type & MFT_OWNERDRAW) != 0; }
// Either flag is enough. A disabled item can still be selected, but Choose and OpenSelected refuse
// it.
bool IsDisabled(const Item& item) { return (item.state & (MF_GRAYED | MF_DISABLED)) != 0; }

// Copies the entries in menu order, so an index into the result is also the item's position in the
// menu. A count of zero or less gives an empty list, and a failed read ends the list there rather
// than leaving a gap that would shift later positions.
std::vector<Item> ReadItems(HMENU menu)
{
    std::vector<Item> items;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        // Text is cut to what fits here, 255 characters and the terminator.
        WCHAR text[256] = {};
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING | MIIM_DATA | MIIM_BITMAP;
        info.dwTypeData = text;
        info.cch = 256;
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info)) break;
        Item item;
        item.type = info.fType;
        item.state = info.fState;
        item.id = info.wID;
        item.sub = info.hSubMenu;
        item.data = info.dwItemData;
        item.bitmap = info.hbmpItem;
        // Only plain text items keep a string. The others stay empty, so they measure as zero
        // width and have no mnemonic.
        if (!(info.fType & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW))) item.text = text;
        items.push_back(item);
    }
    return items;
}

// The label and the accelerator text of an item ("&Open\tCtrl+O").
std::u16string LabelOf(const Item& item)
{
    return item.text.substr(0, item.text.find(u'\t'));
}

// Empty when the text has no tab, which adds nothing to the accelerator column.
std::u16string AcceleratorOf(const Item& item)
{
    const size_t tab = item.text.find(u'\t');
    return tab == std::u16string::npos ? std::u16string() : item.text.substr(tab + 1);
}

// Finds the letter after the first single ampersand, case-folded so that HandleChar can compare it
// with a folded key. A doubled ampersand is a literal one and is skipped as a pair: "A&&B&C" gives
// C, not B. Returns 0 when there is none; an ampersand at the very end doesn't count.
char16_t MnemonicOf(const Item& item)
{
    const std::u16string label = LabelOf(item);
    for (size_t i = 0; i + 1 < label.size(); ++i) {
        if (label[i] != u'&') continue;
        if (label[i + 1] == u'&') {
            ++i;
            continue;
        }
        return FoldCase(label[i + 1]);
    }
    return 0;
}

HFONT MenuFont()
{
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Measures with DT_CALCRECT, which draws nothing. The font must already be selected into the DC.
// Empty text is answered as 0 by 0 without a call.
SIZE TextSize(HDC dc, const std::u16string& text)
{
    RECT r{0, 0, 0, 0};
    if (!text.empty()) DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_CALCRECT);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// ---- the bar --------------------------------------------------------------

// The bar's rectangle in window coordinates: the strip above the client area.
bool BarRect(HWND window, RECT& bar)
{
    HMENU menu = GetMenu(window);
    // In Win32 a child window's menu slot holds its control id, so the value from GetMenu can't be
    // used as a menu there.
    if (!menu || (GetWindowLongW(window, GWL_STYLE) & (WS_CHILD | WS_MINIMIZE))) return false;
    RECT wr, cr;
    if (!GetWindowRect(window, &wr) || !GetClientRect(window, &cr)) return false;
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    // The client origin minus the window origin gives the frame's thickness. With the window at
    // (100, 100), the client at (104, 142) and a menu height of 20, the bar runs from y 22 to 42
    // and starts at x 4.
    const int bottom = origin.y - wr.top;
    bar = RECT{origin.x - wr.left, bottom - GetSystemMetrics(SM_CYMENU), origin.x - wr.left + cr.right, bottom};
    return bar.bottom > bar.top;
}

// Reads the bar's items and places them from left to right in window coordinates. Nothing is
// cached: painting, tracking and GetMenuItemRect each compute the layout anew, so all three agree
// as long as they go through here. Empty when the window has no bar.
std::vector<Item> BarItems(HWND window)
{
    RECT bar;
    if (!BarRect(window, bar)) return {};
    std::vector<Item> items = ReadItems(GetMenu(window));
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, MenuFont());
    int x = bar.left;
    size_t rightFrom = items.size();
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].type & MFT_RIGHTJUSTIFY) rightFrom = std::min(rightFrom, i);
        const int width = (items[i].type & MFT_BITMAP) ? GetSystemMetrics(SM_CXMENUSIZE)
                                                       : TextSize(dc, LabelOf(items[i])).cx + 2 * kBarPadding;
        items[i].rect = RECT{x, bar.top, x + width, bar.bottom};
        x += width;
    }
    // Items from a right-justified one on stand at the bar's right end.
    if (rightFrom < items.size()) {
        // The whole group moves by the free space after the last item: if the bar ends at 400 and
        // the items at 250, it moves by 150. When the items already fill or overrun the bar they
        // stay where they are.
        const int shift = bar.right - items.back().rect.right;
        if (shift > 0)
            for (size_t i = rightFrom; i < items.size(); ++i) items[i].rect.left += shift, items[i].rect.right += shift;
    }
    // The stock font is deselected before the screen DC goes back.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return items;
}

// A bitmap item of the bar: the window-menu button (the small icon of the
// window in the item's data, or a glyph of a window menu), the buttons of a
// maximised document window, or a bitmap of the program's.
void DrawBarBitmap(HDC dc, const Item& item, bool selected)
{
    const RECT& r = item.rect;
    // The HBMMENU_ constants are small integers posing as bitmap handles, so they are told apart
    // by value before anything treats the handle as a real bitmap.
    const auto kind = reinterpret_cast<INT_PTR>(item.bitmap);
    if (item.bitmap == HBMMENU_SYSTEM) {
        const int size = GetSystemMetrics(SM_CXSMICON);
        const int x = r.left + (r.right - r.left - size) / 2;
        const int y = r.top + (r.bottom - r.top - size) / 2;
        HWND window = reinterpret_cast<HWND>(item.data);
        // Tries the window's own small icon, then the class's small one, then the class's large
        // one. IsWindow is asked before each step because the handle comes from the item's data,
        // and handling WM_GETICON runs window code that could destroy the window.
        HICON icon = IsWindow(window) ? reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0)) : nullptr;
        if (!icon && IsWindow(window)) icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICONSM));
        if (!icon && IsWindow(window)) icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICON));
        if (icon && DrawIconEx(dc, x, y, icon, size, size, 0, nullptr, DI_NORMAL)) return;
        // A small window with a bar across its top.
        RECT glyph{x + 1, y + 2, x + size - 1, y + size - 2};
        FillRect(dc, &glyph, GetSysColorBrush(COLOR_WINDOW));
        FrameRect(dc, &glyph, GetSysColorBrush(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
        RECT title{glyph.left, glyph.top, glyph.right, glyph.top + 3};
        FillRect(dc, &title, GetSysColorBrush(COLOR_ACTIVECAPTION));
        return;
    }
    if (kind >= reinterpret_cast<INT_PTR>(HBMMENU_MBAR_RESTORE) &&
        kind <= reinterpret_cast<INT_PTR>(HBMMENU_MBAR_MINIMIZE_D)) {
        UINT state = DFCS_CAPTIONRESTORE;
        if (item.bitmap == HBMMENU_MBAR_MINIMIZE || item.bitmap == HBMMENU_MBAR_MINIMIZE_D) state = DFCS_CAPTIONMIN;
        else if (item.bitmap == HBMMENU_MBAR_CLOSE || item.bitmap == HBMMENU_MBAR_CLOSE_D) state = DFCS_CAPTIONCLOSE;
        // The greyed look wins over the pushed one, so a disabled button never appears pressed.
        if (item.bitmap == HBMMENU_MBAR_MINIMIZE_D || item.bitmap == HBMMENU_MBAR_CLOSE_D || IsDisabled(item))
            state |= DFCS_INACTIVE;
        else if (selected)
            state |= DFCS_PUSHED;
        RECT button{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
        DrawFrameControl(dc, &button, DFC_CAPTION, state);
        return;
    }
    // Beyond the last predefined constant the value is taken as a real bitmap. The popup glyph
    // constants and a null handle draw nothing here.
    if (kind > reinterpret_cast<INT_PTR>(HBMMENU_POPUP_MINIMIZE)) {
        BITMAP info{};
        if (!GetObjectW(item.bitmap, sizeof info, &info)) return;
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, item.bitmap);
        // The picture is centred and never scaled; one larger than the item is cropped to its
        // top-left part. A bitmap 16 wide in an item 24 wide starts 4 pixels in.
        const int w = std::min<int>(info.bmWidth, r.right - r.left), h = std::min<int>(info.bmHeight, r.bottom - r.top);
        BitBlt(dc, r.left + (r.right - r.left - w) / 2, r.top + (r.bottom - r.top - h) / 2, w, h, source, 0, 0, SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
    }
}

// The tracked bar level of this window, or null when no loop runs or the loop belongs to another
// window or to a popup menu. PaintMenuBar then draws no selection.
const Level* BarLevelOf(HWND window)
{
    if (!g_tracker || !g_tracker->barMode || g_tracker->owner != window || g_tracker->levels.empty()) return nullptr;
    return &g_tracker->levels.front();
}

// A selected disabled item gets grey text without the embossed copy, which is kept for the
// unselected menu background.
void DrawItemText(HDC dc, const std::u16string& text, RECT r, UINT format, bool disabled, bool selected)
{
    SetBkMode(dc, TRANSPARENT);
    if (disabled && !selected) {
        // Greyed text is embossed: a light copy beneath and to the right.
        SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
        RECT shifted{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &shifted, format);
    }
    SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

// ---- popups ---------------------------------------------------------------

Level* LevelOfWindow(HWND window)
{
    if (!g_tracker) return nullptr;
    for (Level& level : g_tracker->levels)
        if (level.window == window) return &level;
    return nullptr;
}

// The height of a text row: the font's height plus 8, so 21 for a font 13 high. The menu font must
// be selected into the DC first.
int ItemHeight(HDC dc)
{
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    return static_cast<int>(metrics.tmHeight) + 8;
}

// Lays the items out top to bottom; answers the client size.
SIZE LayOutPopup(Tracker& t, std::vector<Item>& items)
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, MenuFont());
    const int height = ItemHeight(dc);
    int labelWidth = 0, acceleratorWidth = 0;
    for (Item& item : items) {
        if (IsOwnerDrawn(item)) {
            // The structure goes out with zero width and the normal row height, so an owner that
            // doesn't answer, or isn't notified, still leaves a usable row.
            MEASUREITEMSTRUCT m{ODT_MENU, 0, item.id, 0, static_cast<UINT>(height), item.data};
            if (t.notify) SendMessageW(t.owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&m));
            labelWidth = std::max(labelWidth, static_cast<int>(m.itemWidth));
            // The measured height is parked in the rectangle until the second pass below reads it
            // and writes the real rectangle.
            item.rect.bottom = static_cast<LONG>(m.itemHeight);
            continue;
        }
        labelWidth = std::max<int>(labelWidth, TextSize(dc, LabelOf(item)).cx);
        acceleratorWidth = std::max<int>(acceleratorWidth, TextSize(dc, AcceleratorOf(item)).cx);
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // The accelerator column and its gap are added only when some item has an accelerator. A
    // widest label of 60 and accelerator of 40 give 22 + 60 + 24 + 40 + 22 = 168; narrow menus are
    // widened to 80.
    const int width = std::max(80, kCheckColumn + labelWidth + (acceleratorWidth ? kAcceleratorGap + acceleratorWidth : 0) +
                                       kArrowColumn);
    int y = 2;
    for (Item& item : items) {
        // The separator test comes first, so a separator that is also owner-drawn gets the fixed
        // height; PaintPopupItem tests in the same order.
        const int h = IsSeparator(item) ? kSeparatorHeight : IsOwnerDrawn(item) ? static_cast<int>(item.rect.bottom) : height;
        item.rect = RECT{2, y, width + 2, y + h};
        y += h;
    }
    // The 2-pixel margin is counted on both sides. Rows of 21, 8 and 21 start at y 2, 23 and 31
    // and end at 52, so the client height is 54.
    return SIZE{width + 4, y + 2};
}

// Draws one item into the rectangle LayOutPopup gave it. PaintPopup has already filled the
// background and selected the menu font, so an unselected item needs no fill of its own.
void PaintPopupItem(HDC dc, const Tracker& t, const Level& level, size_t index)
{
    const Item& item = level.items[index];
    const bool selected = static_cast<int>(index) == level.selected;
    RECT r = item.rect;
    if (IsSeparator(item)) {
        RECT line{r.left + 2, (r.top + r.bottom) / 2 - 1, r.right - 2, (r.top + r.bottom) / 2 + 1};
        DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
        return;
    }
    if (IsOwnerDrawn(item)) {
        DRAWITEMSTRUCT d{};
        d.CtlType = ODT_MENU;
        d.itemID = item.id;
        d.itemAction = ODA_DRAWENTIRE;
        d.itemState = (selected ? ODS_SELECTED : 0u) | (IsDisabled(item) ? ODS_GRAYED : 0u) |
                      ((item.state & MF_CHECKED) ? ODS_CHECKED : 0u);
        // For menus, WM_DRAWITEM carries the menu handle in the window field.
        d.hwndItem = reinterpret_cast<HWND>(level.menu);
        d.hDC = dc;
        d.rcItem = r;
        d.itemData = item.data;
        // Sent even though the loop is running. The level being painted stays valid, since a
        // handler can at most set `done` through EndMenu.
        if (t.notify) SendMessageW(t.owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&d));
        return;
    }
    if (selected) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    if (item.state & MF_CHECKED) {
        // A 14-pixel square centred in the row: in a row 21 high it starts 3 pixels down.
        RECT mark{r.left + 4, r.top + (r.bottom - r.top - 14) / 2, r.left + 18, r.top + (r.bottom - r.top - 14) / 2 + 14};
        DrawFrameControl(dc, &mark, DFC_MENU, (item.type & MFT_RADIOCHECK) ? DFCS_MENUBULLET : DFCS_MENUCHECK);
    }
    RECT label{r.left + kCheckColumn, r.top, r.right - kArrowColumn, r.bottom};
    DrawItemText(dc, LabelOf(item), label, DT_SINGLELINE | DT_VCENTER | DT_LEFT, IsDisabled(item), selected);
    const std::u16string accelerator = AcceleratorOf(item);
    // Drawn into the same rectangle as the label but from the right; LayOutPopup made the row wide
    // enough for both. DT_NOPREFIX keeps an ampersand in the accelerator literal.
    if (!accelerator.empty())
        DrawItemText(dc, accelerator, label, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX, IsDisabled(item), selected);
    if (item.sub) {
        RECT arrow{r.right - kArrowColumn + 4, r.top + (r.bottom - r.top - 14) / 2, r.right - 4,
                   r.top + (r.bottom - r.top - 14) / 2 + 14};
        DrawFrameControl(dc, &arrow, DFC_MENU, DFCS_MENUARROW);
    }
}

// Fills the background and then draws every item, whatever part needs updating. BeginPaint and
// EndPaint run even for a window without a level, because otherwise the area would stay invalid
// and WM_PAINT would keep coming.
LRESULT PaintPopup(HWND window)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc) return 0;
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
    if (const Level* level = LevelOfWindow(window)) {
        HGDIOBJ old = SelectObject(dc, MenuFont());
        for (size_t i = 0; i < level->items.size(); ++i) PaintPopupItem(dc, *g_tracker, *level, i);
        SelectObject(dc, old);
    }
    EndPaint(window, &ps);
    return 0;
}

// Handles only what a popup needs to show itself. The menu loop passes mouse messages to
// HandleMouse instead of dispatching them, so there is no input handling here.
LRESULT CALLBACK MenuWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // A click must not activate the popup: the owner stays the active window while its menu is
    // open.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    // Reports the background as erased, since PaintPopup fills the whole client area itself.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintPopup(window);
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

void RegisterMenuClass()
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_SAVEBITS | CS_DBLCLKS;
    wc.lpfnWndProc = MenuWindowProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kMenuClass;
    // 0x8000 is 32768, the number in the class name, so the two must be changed together.
    RegisterSystemClass(wc, 0x8000);
}

// Exists for its initialiser, which hands over the registration function during static
// initialisation; the value itself is not needed.
[[maybe_unused]] const bool g_registered = AddSystemClassProvider(&RegisterMenuClass);

// ---- tracking ---------------------------------------------------------------

void Redraw(Tracker& t, Level& level)
{
    if (level.window) InvalidateRect(level.window, nullptr, TRUE);
    else DrawMenuBar(t.owner);
}

// Tells the owner what is selected now. A level without a selection sends nothing; the message
// that says the menu has closed comes from Run.
void SendMenuSelect(Tracker& t, const Level& level, bool mouse)
{
    if (!t.notify || level.selected < 0) return;
    const Item& item = level.items[static_cast<size_t>(level.selected)];
    const UINT flags = (item.sub ? MF_POPUP : 0u) | (item.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)) |
                       (IsSeparator(item) ? MF_SEPARATOR : 0u) | MF_HILITE | (mouse ? MF_MOUSESELECT : 0u) |
                       (t.system || level.system ? MF_SYSMENU : 0u);
    // WM_MENUSELECT identifies an item with a submenu by its position and any other item by its
    // id. The receiver tells them apart by MF_POPUP in the flags.
    const UINT idOrIndex = item.sub ? static_cast<UINT>(level.selected) : item.id;
    SendMessageW(t.owner, WM_MENUSELECT, MAKEWPARAM(idOrIndex, flags), reinterpret_cast<LPARAM>(level.menu));
}

// The one place that changes a selection, so redraw and WM_MENUSELECT stay in step with it.
// Choosing the same index again does nothing, which spares the owner repeated messages. An index
// of -1 clears the selection without a message.
void Select(Tracker& t, size_t levelIndex, int index, bool mouse)
{
    Level& level = t.levels[levelIndex];
    if (level.selected == index) return;
    level.selected = index;
    Redraw(t, level);
    SendMenuSelect(t, t.levels[levelIndex], mouse);
}

// Closes levels from the deepest up until `keep` remain: 1 leaves the bar or the first popup, 0
// closes everything. The parent keeps its selection, so the item whose submenu was closed stays
// highlighted.
void CloseFrom(Tracker& t, size_t keep)
{
    while (t.levels.size() > keep) {
        // The level is copied and popped before anything is destroyed or sent, so code that runs
        // during those calls already finds the shorter chain.
        Level level = t.levels.back();
        t.levels.pop_back();
        if (level.window) DestroyWindow(level.window);
        if (t.notify && !level.isBar)
            SendMessageW(t.owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(level.menu),
                         MAKELPARAM(0, t.system || level.system ? MF_SYSMENU : 0));
    }
    if (!t.levels.empty()) Redraw(t, t.levels.back());
}

// Greys the window menu's commands the window's state and style leave no
// use for (Restore of a window neither minimised nor maximised, Move of a
// maximised one, a box the style lacks); Close stays as the program set it.
void ShowSystemMenuStates(HWND window, HMENU menu)
{
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    const bool minimised = (style & WS_MINIMIZE) != 0, maximised = (style & WS_MAXIMIZE) != 0;
    // A maximised window with both boxes thus gets Restore and Minimize enabled and Move, Size and
    // Maximize greyed.
    const auto enable = [menu](UINT command, bool on) {
        EnableMenuItem(menu, command, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
    };
    enable(SC_RESTORE, minimised || maximised);
    enable(SC_MOVE, !minimised && !maximised);
    enable(SC_SIZE, !minimised && !maximised && (style & WS_THICKFRAME));
    enable(SC_MINIMIZE, !minimised && (style & WS_MINIMIZEBOX));
    enable(SC_MAXIMIZE, !maximised && (style & WS_MAXIMIZEBOX));
}

// Opens a popup with its top-left corner at `at` (screen), kept on the
// screen; `flags` align it as TrackPopupMenuEx does.
void OpenPopup(Tracker& t, HMENU menu, POINT at, UINT flags, int indexInParent)
{
    // A window menu, the window's own or a maximised document window's on
    // its frame's bar, offers what the window's state allows.
    const HWND systemOf = WindowOfSystemMenu(menu);
    // Done before WM_INITMENUPOPUP, so a program that sets these items itself while handling that
    // message has the last word.
    if (systemOf) ShowSystemMenuStates(systemOf, menu);
    const bool system = t.system || systemOf;
    if (t.notify)
        SendMessageW(t.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                     MAKELPARAM(static_cast<WORD>(indexInParent), system ? TRUE : FALSE));
    // The handler may have called EndMenu, destroyed the menu or destroyed the owner. Returning
    // here pushes no level, so callers must check the size of `levels` before they use the new
    // popup.
    if (t.done || !IsMenu(menu) || !IsWindow(t.owner)) return;
    Level level;
    level.menu = menu;
    level.system = system;
    // Read only after WM_INITMENUPOPUP, because programs fill or update their menus in that
    // handler.
    level.items = ReadItems(menu);
    const SIZE client = LayOutPopup(t, level.items);
    RECT frame{0, 0, client.cx, client.cy};
    const DWORD style = WS_POPUP | WS_BORDER | WS_CLIPSIBLINGS;
    const DWORD exStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int w = frame.right - frame.left, h = frame.bottom - frame.top;
    // With neither flag of a pair, `at` remains the left or top edge. For x 300 and a width of
    // 172, right alignment starts the popup at 128 and centring at 214.
    if (flags & TPM_RIGHTALIGN) at.x -= w;
    else if (flags & TPM_CENTERALIGN) at.x -= w / 2;
    if (flags & TPM_BOTTOMALIGN) at.y -= h;
    else if (flags & TPM_VCENTERALIGN) at.y -= h / 2;
    // On a screen 1024 wide, a popup 172 wide moves from x 900 back to 852. The inner max keeps
    // the upper bound from going below 0, as std::clamp requires, so a popup larger than the
    // screen starts at 0.
    at.x = std::clamp<LONG>(at.x, 0, std::max(0, GetSystemMetrics(SM_CXSCREEN) - w));
    at.y = std::clamp<LONG>(at.y, 0, std::max(0, GetSystemMetrics(SM_CYSCREEN) - h));
    level.window = CreateWindowExW(exStyle, kMenuClass, u"", style, at.x, at.y, w, h, t.owner, nullptr, nullptr, nullptr);
    if (!level.window) return;
    // The push may reallocate `levels`, so a Level reference or pointer taken before OpenPopup
    // must not be used after it.
    t.levels.push_back(std::move(level));
    // Shown only once its level is in the chain, so that PaintPopup can find the items.
    ShowWindow(t.levels.back().window, SW_SHOWNOACTIVATE);
}

// Finds the next item in the given direction, wrapping at the ends and skipping separators;
// disabled items count. Returns -1 when there is nothing to select.
int NextSelectable(const Level& level, int from, int step)
{
    const int n = static_cast<int>(level.items.size());
    for (int k = 1; k <= n; ++k) {
        // A `from` of -1 starts just outside the list, so stepping down reaches 0 first and
        // stepping up reaches n - 1. Adding 2 * n keeps the sum from going negative: with 4 items,
        // going up from 0 gives (0 - 1 + 8) % 4 = 3. The last round returns to `from` itself, so a
        // sole selectable item stays selected.
        const int i = ((from < 0 ? (step > 0 ? -1 : n) : from) + step * k % n + 2 * n) % n;
        if (!IsSeparator(level.items[static_cast<size_t>(i)])) return i;
    }
    return -1;
}

// Opens the submenu of the selected item of a level, below a bar item or
// beside a popup item; `selectFirst` selects its first item.
void OpenSelected(Tracker& t, size_t levelIndex, bool selectFirst)
{
    Level& level = t.levels[levelIndex];
    if (level.selected < 0) return;
    const Item item = level.items[static_cast<size_t>(level.selected)];
    if (!item.sub || IsDisabled(item)) return;
    // Deeper popups go first, so a level has at most one submenu open and the new one lands at
    // levelIndex + 1.
    CloseFrom(t, levelIndex + 1);
    POINT at;
    if (level.isBar) {
        RECT wr;
        GetWindowRect(t.owner, &wr);
        at = POINT{wr.left + item.rect.left, wr.top + item.rect.bottom};
    } else {
        // The first item of a popup starts 2 pixels below its client top, so moving up by 2
        // offsets that margin next to the parent item.
        at = POINT{item.rect.right, item.rect.top - 2};
        ClientToScreen(level.window, &at);
    }
    OpenPopup(t, item.sub, at, 0, level.selected);
    // OpenPopup can return without adding a level; only this size shows that the submenu really
    // opened.
    if (selectFirst && t.levels.size() == levelIndex + 2) {
        Select(t, levelIndex + 1, NextSelectable(t.levels.back(), -1, 1), false);
    }
}

// Records the command and ends the loop. Items with a submenu, separators and disabled items are
// ignored, which leaves the menu open.
void Choose(Tracker& t, const Item& item)
{
    if (item.sub || IsSeparator(item) || IsDisabled(item)) return;
    t.chosen = item.id;
    t.done = true;
}

// Moves along the bar (by step) and opens the popup there when one was open.
void MoveOnBar(Tracker& t, int step)
{
    // Must be read before CloseFrom, which removes the popup it asks about.
    const bool wasOpen = t.levels.size() > 1;
    CloseFrom(t, 1);
    Select(t, 0, NextSelectable(t.levels[0], t.levels[0].selected, step), false);
    if (wasOpen) OpenSelected(t, 0, true);
}

// What Enter, a unique mnemonic and MNC_EXECUTE share: select the item, then open its submenu or
// choose it. The index must be valid for the level.
void ActOnItem(Tracker& t, size_t levelIndex, int index)
{
    Select(t, levelIndex, index, false);
    const Item& item = t.levels[levelIndex].items[static_cast<size_t>(index)];
    if (item.sub) OpenSelected(t, levelIndex, true);
    else Choose(t, item);
}

// Handles a typed character for the deepest open level only. One matching mnemonic acts at once,
// several only move the selection, and with none the owner is asked through WM_MENUCHAR.
void HandleChar(Tracker& t, WCHAR c)
{
    // Control characters such as those of Enter and Esc are not mnemonics; HandleKey has already
    // dealt with those keys.
    if (c < 0x20 || t.levels.empty()) return;
    const size_t levelIndex = t.levels.size() - 1;
    Level& level = t.levels[levelIndex];
    const char16_t wanted = FoldCase(c);
    std::vector<int> matches;
    for (size_t i = 0; i < level.items.size(); ++i)
        if (MnemonicOf(level.items[i]) == wanted) matches.push_back(static_cast<int>(i));
    if (matches.size() == 1) {
        ActOnItem(t, levelIndex, matches.front());
        return;
    }
    if (matches.size() > 1) {
        // Several items share the letter: each press selects the next one.
        auto next = std::upper_bound(matches.begin(), matches.end(), level.selected);
        Select(t, levelIndex, next == matches.end() ? matches.front() : *next, false);
        return;
    }
    if (!t.notify) return;
    // `level` stays valid across this call: a handler can end the loop only by setting `done`, and
    // Begin refuses a second menu, so `levels` doesn't change.
    const LRESULT answer = SendMessageW(t.owner, WM_MENUCHAR, MAKEWPARAM(c, level.isBar ? 0 : MF_POPUP),
                                        reinterpret_cast<LPARAM>(level.menu));
    const int index = LOWORD(answer);
    switch (HIWORD(answer)) {
    case MNC_CLOSE: t.done = true; break;
    case MNC_EXECUTE:
        // The index comes from the owner's answer, so it is checked here. LOWORD can't be
        // negative, which leaves only the upper bound to test.
        if (index < static_cast<int>(level.items.size())) ActOnItem(t, levelIndex, index);
        break;
    case MNC_SELECT:
        if (index < static_cast<int>(level.items.size())) Select(t, levelIndex, index, false);
        break;
    default: break;
    }
}

// Applies a key to the deepest open level. There must be at least one level, or `last` would wrap
// around; RunLoop checks this before each message.
void HandleKey(Tracker& t, UINT key)
{
    const size_t last = t.levels.size() - 1;
    Level& level = t.levels[last];
    const size_t firstPopup = t.barMode ? 1 : 0;
    switch (key) {
    case VK_MENU:
    case VK_F10: t.done = true; break;
    case VK_ESCAPE:
        // Esc goes back one level at a time. On a bar with a submenu open it closes the submenu,
        // then the first popup, and only a third press ends the loop. Without a bar, Esc in the
        // first popup ends it.
        if (last > firstPopup || (t.barMode && last == 1)) CloseFrom(t, last);
        else t.done = true;
        break;
    case VK_UP:
    case VK_DOWN:
        if (level.isBar) OpenSelected(t, 0, true);
        else Select(t, last, NextSelectable(level, level.selected, key == VK_DOWN ? 1 : -1), false);
        break;
    case VK_LEFT:
        // Left leaves a submenu for its parent. From the first popup it moves to the neighbouring
        // bar item; a popup menu without a bar ignores it.
        if (last > firstPopup) CloseFrom(t, last);
        else if (t.barMode) MoveOnBar(t, -1);
        break;
    case VK_RIGHT:
        // Right opens a submenu if the selected item has one. On any other item, even deep in a
        // submenu, it moves to the next bar item.
        if (!level.isBar && level.selected >= 0 && level.items[static_cast<size_t>(level.selected)].sub)
            OpenSelected(t, last, true);
        else if (t.barMode) MoveOnBar(t, 1);
        break;
    case VK_RETURN:
        if (level.selected >= 0) ActOnItem(t, last, level.selected);
        break;
    default: break;
    }
}

// A level of -1 means outside every menu. A level with item -1 means on a popup but between or
// beside its items.
struct Hit {
    int level = -1;
    int item = -1;
};

Hit HitTest(const Tracker& t, POINT screen)
{
    // Goes from the deepest level outward, because a submenu can overlap its parent and the one on
    // top must win.
    for (int l = static_cast<int>(t.levels.size()) - 1; l >= 0; --l) {
        const Level& level = t.levels[static_cast<size_t>(l)];
        POINT p = screen;
        if (level.window) {
            RECT wr;
            GetWindowRect(level.window, &wr);
            if (screen.x < wr.left || screen.x >= wr.right || screen.y < wr.top || screen.y >= wr.bottom) continue;
            ScreenToClient(level.window, &p);
        } else {
            RECT wr;
            GetWindowRect(t.owner, &wr);
            p = POINT{screen.x - wr.left, screen.y - wr.top};
        }
        for (size_t i = 0; i < level.items.size(); ++i) {
            const RECT& r = level.items[i].rect;
            if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return Hit{l, static_cast<int>(i)};
        }
        // A point on a popup's border or margin stops the search, so it can't reach a menu lying
        // beneath. The bar has no such case: its empty part counts as outside.
        if (level.window) return Hit{l, -1};
    }
    return Hit{};
}

bool IsMouseMessage(UINT m)
{
    return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

POINT ScreenPointOf(const MSG& msg)
{
    POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    // Client mouse messages carry coordinates relative to their window, while the non-client ones
    // already use the screen's.
    if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST && msg.hwnd) ClientToScreen(msg.hwnd, &p);
    return p;
}

// Applies a mouse message to the menus. The messages are consumed here and never dispatched, so
// the press that closes a menu doesn't also act on the window under it. `level` is null only when
// the point is outside every menu, and `onItem` implies that it isn't.
void HandleMouse(Tracker& t, const MSG& msg)
{
    const Hit hit = HitTest(t, ScreenPointOf(msg));
    const bool onItem = hit.level >= 0 && hit.item >= 0;
    const Level* level = hit.level >= 0 ? &t.levels[static_cast<size_t>(hit.level)] : nullptr;
    switch (msg.message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
        if (!onItem || IsSeparator(level->items[static_cast<size_t>(hit.item)])) break;
        if (level->isBar) {
            // Moving along the bar switches popups only while one is open; otherwise the bar waits
            // for a press.
            if (t.levels.size() > 1 && level->selected != hit.item) {
                CloseFrom(t, 1);
                Select(t, 0, hit.item, true);
                OpenSelected(t, 0, false);
            }
        } else if (level->selected != hit.item) {
            CloseFrom(t, static_cast<size_t>(hit.level) + 1);
            Select(t, static_cast<size_t>(hit.level), hit.item, true);
            OpenSelected(t, static_cast<size_t>(hit.level), false);
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
        if (hit.level < 0) {
            t.done = true; // a press outside the menus closes them
        } else if (level->isBar && onItem) {
            // A second press on the bar item whose popup is open closes the menu.
            if (level->selected == hit.item && t.levels.size() > 1) {
                t.done = true;
            } else {
                CloseFrom(t, 1);
                Select(t, 0, hit.item, true);
                OpenSelected(t, 0, false);
            }
        }
        break;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP:
        // Popup items act on release, not on press, so pressing on the bar, dragging to an item
        // and letting go chooses it. The release that follows a plain click on the bar leaves the
        // new popup open.
        if (onItem && !level->isBar) {
            const Item& item = level->items[static_cast<size_t>(hit.item)];
            if (item.sub) OpenSelected(t, static_cast<size_t>(hit.level), false);
            else Choose(t, item);
        } else if (t.barMode && t.levels.size() == 1) {
            // A command of the bar itself (a button of a maximised document
            // window) is chosen where it was pressed; let go elsewhere, it
            // is not.
            const Level& bar = t.levels.front();
            if (bar.selected >= 0 && !bar.items[static_cast<size_t>(bar.selected)].sub) {
                if (onItem && level->isBar && hit.item == bar.selected)
                    Choose(t, bar.items[static_cast<size_t>(bar.selected)]);
                // Ends the loop either way; Choose has set `chosen` only if the release was on the
                // pressed item and it isn't disabled.
                t.done = true;
            }
        }
        break;
    default: break;
    }
}

// Takes the thread's messages until the menu is done, the owner is gone or no level is left. Keys
// and mouse messages go to the menu, other messages are dispatched as usual, so windows keep
// painting and timers keep running.
void RunLoop(Tracker& t)
{
    bool idleSent = false;
    while (!t.done && IsWindow(t.owner) && !t.levels.empty()) {
        MSG msg;
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // On the headless host the menu has had all the input there is.
            if (DialogsAnsweredByTests()) break;
            if (!idleSent && t.notify) {
                // WM_ENTERIDLE is sent once per idle stretch, and any message that arrives resets
                // it. The queue is looked at again afterwards, since the handler may have posted
                // something.
                idleSent = true;
                SendMessageW(t.owner, WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(t.levels.back().window));
                continue;
            }
            WaitMessage();
            continue;
        }
        idleSent = false;
        if (msg.message == WM_QUIT) {
            // The quit message is posted again, so that the program's own message loop, which
            // called into this one, also sees it.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // Message filter hooks get each message first; one they take is not handled further.
        if (CallMsgFilterW(&msg, MSGF_MENU)) continue;
        switch (msg.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // The key's character is made only while the menu stays open (a
            // mnemonic letter needs it): the Enter that chooses an item or the
            // Esc that closes the menu leaves no character behind for the
            // window under it.
            HandleKey(t, static_cast<UINT>(msg.wParam));
            if (!t.done && !t.levels.empty()) TranslateMessage(&msg);
            break;
        case WM_CHAR:
        case WM_SYSCHAR: HandleChar(t, static_cast<WCHAR>(msg.wParam)); break;
        case WM_KEYUP:
        // Key releases are dropped, so the window under the menu doesn't see them.
        case WM_SYSKEYUP: break;
        default:
            if (IsMouseMessage(msg.message)) HandleMouse(t, msg);
            else DispatchMessageW(&msg);
            break;
        }
    }
}

// Starts and ends a menu loop with the owner's messages; answers the command
// chosen.
UINT Run(Tracker& t, bool popupMenu)
{
    RunLoop(t);
    // Flags of 0xFFFF with a null menu are how WM_MENUSELECT says that the menu has closed.
    if (t.notify && IsWindow(t.owner)) SendMessageW(t.owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    CloseFrom(t, 0);
    // Cleared after the popups are gone but before WM_EXITMENULOOP, so a handler of that message
    // can open another menu.
    g_tracker = nullptr;
    if (t.notify && IsWindow(t.owner)) SendMessageW(t.owner, WM_EXITMENULOOP, popupMenu ? TRUE : FALSE, 0);
    return t.chosen;
}

// Every Begin that succeeds is followed by Run.
bool Begin(Tracker& t, HMENU menu, bool popupMenu)
{
    if (g_tracker || !IsWindow(t.owner) || !IsMenu(menu)) return false;
    // Set before the messages below go out, so a handler that tries to open a menu is refused, and
    // one that calls EndMenu reaches this tracker.
    g_tracker = &t;
    if (t.notify) {
        SendMessageW(t.owner, WM_ENTERMENULOOP, popupMenu ? TRUE : FALSE, 0);
        if (!popupMenu) SendMessageW(t.owner, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    }
    // Checked again because either handler may have destroyed the window or the menu. On failure
    // the pointer must be cleared, since the caller then skips Run and its Tracker goes away.
    if (IsWindow(t.owner) && IsMenu(menu)) return true;
    g_tracker = nullptr;
    return false;
}

// Hands the chosen command to the owner. It is posted rather than sent, so the program handles it
// later from its own message loop. A choice of 0 means nothing was picked.
void PostChoice(const Tracker& t)
{
    if (!t.chosen || !IsWindow(t.owner)) return;
    if (t.system) PostMessageW(t.owner, WM_SYSCOMMAND, t.chosen, 0);
    else PostMessageW(t.owner, WM_COMMAND, MAKEWPARAM(t.chosen, 0), 0);
}

// Opens the window menu with its first item selected and runs it to the end. Does nothing for a
// window without WS_SYSMENU.
void TrackSystemMenu(HWND window)
{
    if (!(GetWindowLongW(window, GWL_STYLE) & WS_SYSMENU)) return;
    HMENU menu = GetSystemMenu(window, FALSE);
    Tracker t;
    t.owner = window;
    t.system = true;
    if (!Begin(t, menu, false)) return;
    RECT wr;
    GetWindowRect(window, &wr);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    RECT bar;
    // The menu drops down over the bar if there is one, otherwise from the top of the client area;
    // either way it starts below the caption.
    const int top = BarRect(window, bar) ? wr.top + bar.top : origin.y;
    OpenPopup(t, menu, POINT{origin.x, top}, 0, 0);
    // If the popup didn't open there are no levels; RunLoop then returns at once and Run still
    // sends the closing messages.
    if (t.levels.size() == 1) Select(t, 0, NextSelectable(t.levels[0], -1, 1), false);
    Run(t, false);
    PostChoice(t);
}

// The bar's first item is a maximised document window's window-menu button.
bool StartsWithDocumentWindowButton(HMENU bar)
{
    if (!bar || GetMenuItemCount(bar) < 1) return false;
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_BITMAP | MIIM_SUBMENU;
    return GetMenuItemInfoW(bar, 0, TRUE, &info) && (info.fType & MFT_BITMAP) && info.hbmpItem == HBMMENU_SYSTEM &&
           info.hSubMenu;
}

// Prepares the bar as level 0. It must run before Begin, which needs the owner and the menu; the
// callers read the items again afterwards.
void StartBar(Tracker& t, HWND window)
{
    t.owner = window;
    t.barMode = true;
    Level bar;
    bar.isBar = true;
    bar.menu = GetMenu(window);
    bar.items = BarItems(window);
    t.levels.push_back(std::move(bar));
}

} // namespace

// Draws the bar into a DC whose origin is the window's corner, not the client's. The selection
// comes from the running loop, matched by index, if that loop tracks this window's bar.
void PaintMenuBar(HWND window, HDC dc)
{
    RECT bar;
    if (!BarRect(window, bar)) return;
    const std::vector<Item> items = BarItems(window);
    const Level* open = BarLevelOf(window);
    FillRect(dc, &bar, GetSysColorBrush(COLOR_MENU));
    HGDIOBJ old = SelectObject(dc, MenuFont());
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        const bool selected = open && open->selected == static_cast<int>(i);
        // A bitmap item without a submenu is drawn as a push button, which shows its selection by
        // looking pressed instead of by the highlight.
        const bool button = (item.type & MFT_BITMAP) && !item.sub;
        if (selected && !button) FillRect(dc, &item.rect, GetSysColorBrush(COLOR_HIGHLIGHT));
        if (item.type & MFT_BITMAP) {
            DrawBarBitmap(dc, item, selected);
            continue;
        }
        DrawItemText(dc, LabelOf(item), item.rect, DT_SINGLELINE | DT_VCENTER | DT_CENTER, IsDisabled(item), selected);
    }
    SelectObject(dc, old);
}

// Lists the owner's open popups from the outermost to the deepest, leaving out the bar, which has
// no window.
std::vector<HWND> OpenMenuWindows(HWND owner)
{
    std::vector<HWND> windows;
    if (!g_tracker || g_tracker->owner != owner) return windows;
    for (const Level& level : g_tracker->levels)
        if (level.window) windows.push_back(level.window);
    return windows;
}

// Starts a menu from the keyboard for the top-level window that holds `window`. A key of 0 only
// selects the bar's first item; space opens the window menu, hyphen the document window's, and any
// other character is tried as a mnemonic.
void TrackMenuBarByKey(HWND window, WCHAR key)
{
    HWND root = GetAncestor(window, GA_ROOT);
    if (!root) return;
    if (key == u' ') {
        TrackSystemMenu(root);
        return;
    }
    // Alt+hyphen: the window menu of the active document window, from its
    // button on the bar while it is maximised.
    const bool documentMenu = key == u'-';
    if (documentMenu && !StartsWithDocumentWindowButton(GetMenu(root))) {
        HWND client = FindWindowExW(root, nullptr, u"MDICLIENT", nullptr);
        HWND document = client ? reinterpret_cast<HWND>(SendMessageW(client, WM_MDIGETACTIVE, 0, 0)) : nullptr;
        if (document) TrackSystemMenu(document);
        return;
    }
    RECT bar;
    if (!BarRect(root, bar)) return;
    Tracker t;
    StartBar(t, root);
    if (!Begin(t, t.levels[0].menu, false)) return;
    t.levels[0].items = BarItems(root); // WM_INITMENU may have changed the bar
    if (t.levels[0].items.empty()) t.done = true;
    // Nothing left to start, because the bar is empty or a handler called EndMenu. Run is still
    // called, so that the owner gets the closing messages and g_tracker is cleared.
    if (t.done) {
    } else if (documentMenu) {
        // Asked a second time, as handling WM_INITMENU may have changed the bar's first item.
        if (StartsWithDocumentWindowButton(t.levels[0].menu)) {
            Select(t, 0, 0, false);
            OpenSelected(t, 0, true);
        } else {
            t.done = true;
        }
    } else if (key) {
        HandleChar(t, key);
        if (t.levels[0].selected < 0) t.done = true; // no item has that mnemonic
    } else {
        Select(t, 0, NextSelectable(t.levels[0], -1, 1), false);
    }
    Run(t, false);
    PostChoice(t);
}

// Starts a menu for a mouse press at a screen position. Child windows and presses above or below
// the bar get the window menu instead.
void TrackMenuBarByMouse(HWND window, POINT screen)
{
    if (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) {
        TrackSystemMenu(window);
        return;
    }
    HWND root = GetAncestor(window, GA_ROOT);
    if (!root) return;
    RECT wr, bar;
    GetWindowRect(root, &wr);
    const POINT at{screen.x - wr.left, screen.y - wr.top};
    if (!BarRect(root, bar) || at.y < bar.top || at.y >= bar.bottom) {
        TrackSystemMenu(root);
        return;
    }
    Tracker t;
    StartBar(t, root);
    if (!Begin(t, t.levels[0].menu, false)) return;
    // Read again because the WM_INITMENU handler may have changed the items, and the hit test
    // below needs their current places.
    t.levels[0].items = BarItems(root);
    const Hit hit = HitTest(t, screen);
    if (hit.level != 0 || hit.item < 0) {
        Run(t, false);
        return;
    }
    Select(t, 0, hit.item, true);
    // Does nothing for an item without a submenu; HandleMouse then chooses it when the button is
    // released over it.
    OpenSelected(t, 0, false);
    Run(t, false);
    PostChoice(t);
}

// Runs a popup menu at a screen position and returns the id chosen, or 0 if nothing was chosen or
// the menu couldn't start. Unlike the bar and the window menu it posts no command; that is left to
// the caller.
UINT TrackPopup(HMENU menu, UINT flags, int x, int y, HWND owner)
{
    Tracker t;
    t.owner = owner;
    t.notify = !(flags & TPM_NONOTIFY);
    if (!Begin(t, menu, true)) return 0;
    OpenPopup(t, menu, POINT{x, y}, flags, 0);
    return Run(t, true);
}

} // namespace qvplatform

// Answers an item's rectangle in screen coordinates. The bar's items can be asked for at any time,
// those of a popup only while it is open.
QV_EXTERN_C BOOL WINAPI GetMenuItemRect(HWND window, HMENU menu, UINT item, LPRECT rect)
{
    using namespace qvplatform;
    if (!rect || !IsWindow(window)) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    HWND root = GetAncestor(window, GA_ROOT);
    RECT wr;
    GetWindowRect(root, &wr);
    // A null menu must not match a window that has no menu.
    if (menu && menu == GetMenu(root)) {
        const std::vector<Item> items = BarItems(root);
        if (item >= items.size()) return FALSE;
        const RECT& r = items[item].rect;
        *rect = RECT{wr.left + r.left, wr.top + r.top, wr.left + r.right, wr.top + r.bottom};
        return TRUE;
    }
    // The items of an open popup.
    if (g_tracker) {
        for (const Level& level : g_tracker->levels) {
            if (level.menu != menu || !level.window || item >= level.items.size()) continue;
            POINT corners[2] = {{level.items[item].rect.left, level.items[item].rect.top},
                                {level.items[item].rect.right, level.items[item].rect.bottom}};
            // A null target window stands for the screen.
            MapWindowPoints(level.window, nullptr, corners, 2);
            *rect = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
            return TRUE;
        }
    }
    return FALSE;
}

// Only sets the flag. The loop sees it before its next message, and Run then closes the popups, so
// a handler may call this while the menu code is still on the stack.
QV_EXTERN_C BOOL WINAPI EndMenu(void)
{
    if (!qvplatform::g_tracker) return FALSE;
    qvplatform::g_tracker->done = true;
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI DrawMenuBar(HWND window)
{
    if (!IsWindow(window)) return qvplatform::FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    // The frame is drawn whenever the window is shown or pictured; the bar
    // is part of it.
    return GetMenu(window) != nullptr;
}
