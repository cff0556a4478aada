// The MDI client ("MDICLIENT"), its children and the default procedures of
// the frame and of a child: activation with WM_MDIACTIVATE, maximised and
// minimised children, cascading, tiling, the next-window keys.
#include "platform/user/mdi.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/controls.h"
#include "platform/core/last_error.h"
#include "platform/core/text.h"
#include "platform/menu.h"
#include "platform/user/input.h"
#include "platform/user/position.h"
#include "platform/user/window.h"

using qvplatform::FailWith;
using qvplatform::MdiClientData;
using qvplatform::WString;
using qvplatform::Window;
using qvplatform::WindowLock;

namespace {

// Declared ahead because the class registration below needs its address, while its definition
// comes after the helpers it calls.
LRESULT CALLBACK MdiClientProc(HWND, UINT, WPARAM, LPARAM);

// Fills in the class of the client window. The background follows the Win32 convention that a
// system colour is passed as its index plus one, so no brush has to be created or freed.
void RegisterMdiClientClass()
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = 0;
    wc.lpfnWndProc = MdiClientProc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_APPWORKSPACE + 1));
    wc.lpszClassName = u"MDICLIENT";
    qvplatform::RegisterSystemClass(wc, 0);
}

// The variable is there for its initialiser, which hands over the registration function during
// static initialisation; its value is not read.
[[maybe_unused]] const bool g_registered = qvplatform::AddSystemClassProvider(&RegisterMdiClientClass);

// Gives null for a null window, one without a parent, or one whose parent is no MDI client.
// DefMDIChildProcW then treats the window as an ordinary one.
Window* ClientOf(Window* child)
{
    if (!child || !child->parent || !qvplatform::IsMdiClient(child->parent)) return nullptr;
    return child->parent;
}

// The MDI children in z-order, front first.
std::vector<Window*> ChildrenInOrder(Window* client, bool visibleOnly)
{
    // The result holds bare records, good only until a message is sent. Callers that send messages
    // inside their loop go through handles instead. Children on their way out are left out, so
    // none of them is picked for activation or layout.
    std::vector<Window*> out;
    for (Window* w : client->children) {
        if (w->dead || w->destroying || !(w->exStyle & WS_EX_MDICHILD)) continue;
        if (visibleOnly && !(w->style & WS_VISIBLE)) continue;
        out.push_back(w);
    }
    return out;
}

// The same as handles, for loops that send messages: a handler may destroy
// any child, so each is looked up again before it is used.
std::vector<HWND> HandlesOf(const std::vector<Window*>& windows)
{
    std::vector<HWND> out;
    for (Window* w : windows) out.push_back(w->handle);
    return out;
}

// Gives the children consecutive ids in the order of data.children. With firstChildId 100 and
// three children, closing the second turns the third's 102 into 101. DefFrameProcW relies on this:
// it subtracts firstChildId from a command id to get the index.
void Renumber(MdiClientData& data)
{
    UINT id = data.firstChildId;
    for (HWND h : data.children) {
        if (Window* w = qvplatform::PeekWindowRecord(h)) w->id = id++;
    }
}

// Moves activation from the current child to `child`; null just deactivates the current one. The
// old child hears of it first, then the new one takes over the maximised state, comes to the top,
// is told, and gets the focus. Handlers run at nearly every step, so the dead flags are read again
// after them. Callers use Activate, which also brings the menus and caption up to date.
void ActivateChild(Window* client, Window* child)
{
    MdiClientData& data = *client->mdi;
    Window* previous = qvplatform::PeekWindowRecord(data.active);
    if (previous == child) return;
    // A disabled child or one being destroyed is refused before anything has changed, so the
    // current child stays active.
    if (child && ((child->style & WS_DISABLED) || child->destroying)) return;
    // The locks cover the whole exchange, because the dead flags of these records are read after
    // handlers that may have destroyed the windows.
    WindowLock clientLock(client);
    WindowLock previousLock(previous);
    WindowLock childLock(child);
    const HWND previousHandle = previous ? previous->handle : nullptr;
    const HWND childHandle = child ? child->handle : nullptr;
    // Read before any message goes out, since the old child's handlers could change its state.
    const bool wasMaximised = previous && (previous->style & WS_MAXIMIZE);
    // Set before the messages, so that a handler asking for the active child gets the new one, and
    // so that an activation made inside a handler can be noticed below.
    data.active = childHandle;
    if (previous && !previous->dead) {
        qvplatform::SendToWindow(previous, WM_NCACTIVATE, FALSE, 0);
        // Both children get the same pair, the one leaving in wParam and the one arriving in
        // lParam. A child learns which it is by comparing its own handle with them.
        qvplatform::SendToWindow(previous, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(previousHandle),
                                 reinterpret_cast<LPARAM>(childHandle));
    }
    // Ends a pure deactivation here. It also stops when a handler destroyed the new child or
    // activated another: data.active then no longer holds childHandle, and going on would undo the
    // later choice.
    if (!child || child->dead || data.active != childHandle) return;
    // A maximised child hands its state to the child that takes its place.
    if (wasMaximised && !(child->style & WS_MAXIMIZE)) {
        // The new child is maximised before the old one is restored, and the old one is shown
        // without activation so that it does not take the place back.
        qvplatform::ShowWindowRecord(child, SW_SHOWMAXIMIZED);
        if (previous && !previous->dead && !previous->destroying) {
            qvplatform::ShowWindowRecord(previous, SW_SHOWNOACTIVATE);
        }
        if (child->dead) return;
    }
    // Changes the z-order alone. ChildrenInOrder reads that order, so the active child then comes
    // first for cascading, tiling and the next-window keys.
    qvplatform::SetWindowPosRecord(child, HWND_TOP, 0, 0, 0, 0,
                                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (child->dead) return;
    qvplatform::SendToWindow(child, WM_NCACTIVATE, TRUE, 0);
    qvplatform::SendToWindow(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(previousHandle),
                             reinterpret_cast<LPARAM>(childHandle));
    if (child->dead) return;
    // Climbs to the top-level window that holds the client. The focus moves only if that window is
    // the active one, so activating a child in a background frame does not pull the keyboard away
    // from another window.
    Window* root = client;
    while (root->parent && root->parent != qvplatform::Desktop()) root = root->parent;
    if (qvplatform::ActiveRecord() == root) {
        Window* focus = qvplatform::FocusRecord();
        // A focus already in the child or in one of its controls stays where it is. When SetFocus
        // does reach the child, DefMDIChildProcW finds it active already and does not activate it
        // again.
        if (!focus || (focus != child && !qvplatform::IsDescendant(child, focus))) {
            SetFocus(childHandle);
        }
    }
}

// The window menu lists the children, "&1 title" and on, under a separator,
// the active one checked; choosing one reaches the frame as WM_COMMAND of
// the child's id.
constexpr UINT kListedChildren = 9;

// Takes the list out of the menu again. The `listed` flag records that RefreshWindowMenu added its
// separator; without it nothing is touched, so a separator of the program's own at the end of the
// menu is not mistaken for it.
void UnlistChildren(MdiClientData& data, HMENU menu)
{
    if (!IsMenu(menu) || !data.listed) return;
    for (UINT i = 0; i < kListedChildren; ++i) DeleteMenu(menu, data.firstChildId + i, MF_BYCOMMAND);
    // With the entries gone, the separator that stood above them should be the last item. It is
    // deleted only if the last item really is a separator, as the program may have appended items
    // since.
    const int last = GetMenuItemCount(menu) - 1;
    if (last >= 0 && (GetMenuState(menu, static_cast<UINT>(last), MF_BYPOSITION) & MF_SEPARATOR))
        DeleteMenu(menu, static_cast<UINT>(last), MF_BYPOSITION);
    data.listed = false;
}

// Rebuilds the list from nothing, so it can be called after any change of title, order, visibility
// or activation. A menu that has been destroyed is left alone.
void RefreshWindowMenu(Window* client)
{
    if (!client->mdi) return;
    MdiClientData& data = *client->mdi;
    HMENU menu = data.windowMenu;
    UnlistChildren(data, menu);
    if (!IsMenu(menu)) return;
    UINT listed = 0;
    for (HWND h : data.children) {
        Window* w = qvplatform::PeekWindowRecord(h);
        // Hidden and dying children get no entry, and the list stops at nine because the shortcut
        // is a single digit.
        if (!w || w->dead || w->destroying || !(w->style & WS_VISIBLE) || listed == kListedChildren) continue;
        // The separator waits for the first child that is listed, so a client with no visible
        // children leaves the menu without a stray line.
        if (!data.listed) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            data.listed = true;
        }
        // The digit is the place in the list: the third child listed, titled Notes, reads "&3
        // Notes", and the 3 is its access key.
        std::u16string text = u"&" + std::u16string(1, static_cast<char16_t>(u'1' + listed)) + u" ";
        text += std::u16string(w->text.begin(), w->text.end());
        // The entry carries the child's own id, which is what DefFrameProcW turns back into a
        // child when the command arrives.
        AppendMenuW(menu, MF_STRING | (h == data.active ? MF_CHECKED : MF_UNCHECKED), w->id, text.c_str());
        ++listed;
    }
}

// ---- a maximised child in its frame ----------------------------------------
// A maximised child's caption lies outside the client area, so the frame
// stands in for it: the frame's menu bar starts with the child's window-menu
// button (a popup of the child's system menu, drawn as the child's small
// icon) and ends with its minimise, restore and close buttons, and the
// frame's caption reads "Frame - [Child]". The items carry the child's
// handle as their data; they go when the child is restored, closed or gives
// way to a child that is not maximised, and move to the child that takes
// its place maximised.

Window* FrameOf(Window* client)
{
    // Gives null when no window can stand in as the frame: no parent, the desktop, one going away,
    // or a WS_CHILD window, which cannot have a menu bar. Callers must allow for null.
    Window* frame = client->parent;
    if (!frame || frame == qvplatform::Desktop() || frame->dead || frame->destroying || (frame->style & WS_CHILD))
        return nullptr;
    return frame;
}

// Describes one item of the bar. The child's handle in dwItemData marks it as ours, and
// IsBarItemOf looks for that mark later.
MENUITEMINFOW BarItemInfo(HWND child, UINT state, UINT id, HBITMAP bitmap, UINT type)
{
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_BITMAP | MIIM_DATA;
    info.fType = MFT_BITMAP | type;
    info.fState = state;
    info.wID = id;
    info.hbmpItem = bitmap;
    info.dwItemData = reinterpret_cast<ULONG_PTR>(child);
    return info;
}

// The handle alone could also be the data of an item the program made, so the item must show one
// of the predefined bitmaps too. Those are small integers rather than real bitmaps, which is why a
// range check works. A position that does not exist gives false.
bool IsBarItemOf(HMENU menu, int position, HWND child)
{
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_BITMAP | MIIM_DATA;
    if (!GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info)) return false;
    const auto bitmap = reinterpret_cast<INT_PTR>(info.hbmpItem);
    return (info.fType & MFT_BITMAP) && info.dwItemData == reinterpret_cast<ULONG_PTR>(child) &&
           bitmap >= reinterpret_cast<INT_PTR>(HBMMENU_SYSTEM) &&
           bitmap <= reinterpret_cast<INT_PTR>(HBMMENU_MBAR_MINIMIZE_D);
}

// The four items are where they were put (the program may have changed
// the bar in between).
bool BarItemsInPlace(HMENU menu, HWND child)
{
    // The system menu button is expected first and the three others last. With File and Window
    // between them the bar has six items, and positions 0, 3, 4 and 5 are checked.
    const int count = GetMenuItemCount(menu);
    return count >= 4 && IsBarItemOf(menu, 0, child) && IsBarItemOf(menu, count - 3, child) &&
           IsBarItemOf(menu, count - 2, child) && IsBarItemOf(menu, count - 1, child);
}

// The items leave the bar; the system menu stays the child's.
void TakeBarItemsOff(MdiClientData& data)
{
    // Looks for items by the handle in data.barChild, so it must run before that field is given to
    // another child. The field itself is left for the caller to change.
    const HMENU menu = data.barMenu;
    const HWND child = data.barChild;
    data.barMenu = nullptr;
    // The program may have destroyed the old bar, and its items with it.
    if (!menu || !IsMenu(menu)) return;
    // Goes from the end so that a removal does not shift items still to be looked at. RemoveMenu
    // only detaches the popup; DeleteMenu would destroy the child's system menu along with the
    // item.
    for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i)
        if (IsBarItemOf(menu, i, child)) RemoveMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
}

void PutBarItemsOn(MdiClientData& data, HMENU menu, Window* child)
{
    const HWND handle = child->handle;
    const HMENU system = GetSystemMenu(handle, FALSE);
    // A child without a system menu gets no items. barMenu then stays null, so the next
    // ShowMaximisedChild finds the bar not in place and tries again.
    if (!system) return;
    MENUITEMINFOW button = BarItemInfo(handle, 0, 0, HBMMENU_SYSTEM, 0);
    button.fMask |= MIIM_SUBMENU;
    button.hSubMenu = system;
    InsertMenuItemW(menu, 0, TRUE, &button);
    // A button the child cannot use is greyed: no minimise box, or a close
    // the child's window menu greys.
    const bool minimisable = (child->style & WS_MINIMIZEBOX) != 0;
    // GetMenuState answers -1 when the menu has no close item. That value has the greyed bit set
    // like every other bit, so it is tested first and counts as closable.
    const UINT close = GetMenuState(system, SC_CLOSE, MF_BYCOMMAND);
    const bool closable = close == static_cast<UINT>(-1) || !(close & MF_GRAYED);
    // The SC_ ids make a click arrive at the frame as WM_COMMAND with an id of 0xF000 or more,
    // which DefFrameProcW passes to the active child as a system command. The right-justify flag
    // on the first button moves it and those after it to the right end.
    const MENUITEMINFOW buttons[] = {
        BarItemInfo(handle, minimisable ? 0u : MFS_GRAYED, SC_MINIMIZE,
                    minimisable ? HBMMENU_MBAR_MINIMIZE : HBMMENU_MBAR_MINIMIZE_D, MFT_RIGHTJUSTIFY),
        BarItemInfo(handle, 0, SC_RESTORE, HBMMENU_MBAR_RESTORE, 0),
        BarItemInfo(handle, closable ? 0u : MFS_GRAYED, SC_CLOSE, closable ? HBMMENU_MBAR_CLOSE : HBMMENU_MBAR_CLOSE_D,
                    0),
    };
    // The count is read again for each item, so they land behind one another at the end: minimise,
    // restore, close.
    for (const MENUITEMINFOW& info : buttons)
        InsertMenuItemW(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &info);
    data.barMenu = menu;
}

// The frame's text set without its procedure, as its own would be.
void SetFrameText(Window* frame, const WString& text)
{
    // Going through the frame's procedure would reach the WM_SETTEXT case of DefFrameProcW, which
    // would take the composed caption for the frame's own title. An unchanged text is not set
    // again.
    if (frame->text != text) DefWindowProcW(frame->handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Puts the child's name into the frame's caption, or takes it out when `child` is null. With a
// frame titled Editor and a child titled Notes the caption is "Editor - [Notes]", and on restoring
// it is "Editor" again.
void ShowTitle(MdiClientData& data, Window* frame, Window* child)
{
    if (!frame) return;
    if (!child) {
        // Without this flag there is no saved title, and the frame's text is left as it is.
        if (data.titled) {
            data.titled = false;
            SetFrameText(frame, data.frameTitle);
        }
        return;
    }
    // The title is saved once, on the way in. Saving it again when another maximised child takes
    // over would store the composed caption, and the names would pile up.
    if (!data.titled) {
        data.frameTitle = frame->text;
        data.titled = true;
    }
    const WString name(child->text.begin(), child->text.end());
    SetFrameText(frame, data.frameTitle.empty() ? u"[" + name + u"]" : data.frameTitle + u" - [" + name + u"]");
}

// Brings the frame up to date with the active child; `leaving` is a child
// on its way out. No message is sent.
void ShowMaximisedChild(Window* client, const Window* leaving = nullptr)
{
    if (!client->mdi) return;
    MdiClientData& data = *client->mdi;
    Window* frame = FrameOf(client);
    Window* active = qvplatform::PeekWindowRecord(data.active);
    // Null unless the active child is maximised, visible and staying. The `leaving` child has to
    // be named by the caller because its record may still look alive during its destruction.
    Window* shown = active && active != leaving && !active->dead && !active->destroying &&
                            (active->style & WS_MAXIMIZE) && (active->style & WS_VISIBLE) && !client->destroying
                        ? active
                        : nullptr;
    const HWND shownHandle = shown ? shown->handle : nullptr;
    const HMENU menu = frame ? GetMenu(frame->handle) : nullptr;
    // Makes repeated calls cheap: same child, same bar and items still where they belong means
    // nothing is rebuilt. A new bar, or items the program has moved, fails the test.
    const bool inPlace = data.barChild == shownHandle && data.barMenu == menu &&
                         (!shown || !menu || BarItemsInPlace(menu, shownHandle));
    if (!inPlace) {
        // The order matters: the removal needs the old barChild, and the insertion needs a bar
        // free of the old items.
        TakeBarItemsOff(data);
        data.barChild = shownHandle;
        if (shown && menu && IsMenu(menu)) PutBarItemsOn(data, menu, shown);
    }
    // Done even when the items were in place or the frame has no menu bar, since the child's title
    // may have changed.
    ShowTitle(data, frame, shown);
}

// The way in for the other functions. The menu and caption are refreshed even if ActivateChild
// changed nothing, but not once a handler has destroyed the client.
void Activate(Window* client, Window* child)
{
    WindowLock lock(client);
    ActivateChild(client, child);
    if (!client->dead) RefreshWindowMenu(client);
    if (!client->dead) ShowMaximisedChild(client);
}

void Cascade(Window* client)
{
    RECT area;
    GetClientRect(client->handle, &area);
    // One caption plus one frame height, so that the title bar of the child beneath stays visible.
    const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    std::vector<HWND> children = HandlesOf(ChildrenInOrder(client, true));
    std::reverse(children.begin(), children.end()); // the active child ends on top
    // Two thirds of the client area, but not below the system's minimum: an area of 900 by 600
    // gives children of 600 by 400.
    const int width = std::max(area.right * 2 / 3, GetSystemMetrics(SM_CXMIN));
    const int height = std::max(area.bottom * 2 / 3, GetSystemMetrics(SM_CYMIN));
    int n = 0;
    for (HWND h : children) {
        Window* w = qvplatform::PeekWindowRecord(h);
        if (!w || (w->style & WS_MINIMIZE)) continue;
        WindowLock lock(w);
        // A maximised child goes back to normal first, so that it can take its place and size in
        // the cascade.
        if (w->style & WS_MAXIMIZE) qvplatform::ShowWindowRecord(w, SW_SHOWNOACTIVATE);
        if (w->dead) continue;
        // The stairs start again after eight children: with a step of 30 the eighth stands at 210
        // and the ninth at 0. Minimised and destroyed children do not use up a step.
        const int offset = (n++ % 8) * step;
        qvplatform::SetWindowPosRecord(w, nullptr, offset, offset, width, height,
                                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Fills the client area with a grid of the visible children that are not minimised. Returns FALSE
// if there is none to place, which also keeps the divisions below away from zero.
LRESULT Tile(Window* client, WPARAM how)
{
    RECT area;
    GetClientRect(client->handle, &area);
    std::vector<HWND> children;
    for (Window* w : ChildrenInOrder(client, true)) {
        if (w->style & WS_MINIMIZE) continue;
        if ((how & MDITILE_SKIPDISABLED) && (w->style & WS_DISABLED)) continue;
        children.push_back(w->handle);
    }
    if (children.empty()) return FALSE;
    const int n = static_cast<int>(children.size());
    // The grid is as near to a square as fits: five children give 3 columns and 2 rows. Horizontal
    // tiling swaps these to 2 columns and 3 rows.
    int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    int rows = (n + columns - 1) / columns;
    if (how & MDITILE_HORIZONTAL) std::swap(columns, rows);
    int index = 0;
    for (HWND h : children) {
        Window* w = qvplatform::PeekWindowRecord(h);
        if (!w) continue;
        WindowLock lock(w);
        if (w->style & WS_MAXIMIZE) qvplatform::ShowWindowRecord(w, SW_SHOWNOACTIVATE);
        if (w->dead) continue;
        // Vertical tiling fills column by column, horizontal row by row. Of five children, the
        // last (index 4) stands at column 2, row 0 when vertical, and at column 0, row 2 when
        // horizontal.
        const int column = (how & MDITILE_HORIZONTAL) ? index % columns : index / rows;
        const int row = (how & MDITILE_HORIZONTAL) ? index / columns : index % rows;
        const int x = area.right * column / columns;
        const int y = area.bottom * row / rows;
        // The far edge uses the same formula as the next tile's near edge, so rounding leaves
        // neither gap nor overlap: a width of 100 in three columns is cut at 33 and 66.
        const int x2 = area.right * (column + 1) / columns;
        const int y2 = area.bottom * (row + 1) / rows;
        qvplatform::SetWindowPosRecord(w, nullptr, x, y, x2 - x, y2 - y,
                                       SWP_NOZORDER | SWP_NOACTIVATE);
        ++index;
    }
    return TRUE;
}

// Lines up the minimised children in one row along the bottom edge, from the left in z-order.
// Hidden ones count too, as the list is taken without the visible filter.
void ArrangeIcons(Window* client)
{
    RECT area;
    GetClientRect(client->handle, &area);
    const int cx = GetSystemMetrics(SM_CXMINIMIZED);
    const int cy = GetSystemMetrics(SM_CYMINIMIZED);
    int slot = 0;
    for (HWND h : HandlesOf(ChildrenInOrder(client, false))) {
        Window* w = qvplatform::PeekWindowRecord(h);
        if (!w || !(w->style & WS_MINIMIZE)) continue;
        qvplatform::SetWindowPosRecord(w, nullptr, slot * cx, area.bottom - cy, cx, cy,
                                       SWP_NOZORDER | SWP_NOACTIVATE);
        ++slot;
    }
}

// Activates the neighbour of `from`, or of the active child if `from` is null. Disabled and hidden
// children are passed over, and with fewer than two candidates nothing happens.
void Next(Window* client, HWND from, bool previous)
{
    std::vector<Window*> order;
    for (Window* w : ChildrenInOrder(client, true)) {
        if (!(w->style & WS_DISABLED)) order.push_back(w);
    }
    if (order.size() < 2) return;
    Window* current = qvplatform::PeekWindowRecord(from ? from : client->mdi->active);
    if (!current) current = order.front();
    Window* target;
    if (previous) {
        // Backward takes the rearmost child, because a forward step sends the old one there. From
        // the order A B C, forward activates B and leaves B C A; backward then finds A at the end.
        target = order.back();
    } else {
        auto at = std::find(order.begin(), order.end(), current);
        // A current child that is last, or not among the candidates, leads to the front one.
        target = (at == order.end() || at + 1 == order.end()) ? order.front() : *(at + 1);
    }
    if (target == current) return;
    // Needed past Activate, whose handlers may destroy this child before it is sent to the back.
    WindowLock currentLock(current);
    Activate(client, target);
    // Going forward sends the child that was active to the back.
    if (!previous && !current->dead) {
        qvplatform::SetWindowPosRecord(current, HWND_BOTTOM, 0, 0, 0, 0,
                                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

// Attaches the record that makes this window an MDI client for IsMdiClient. Without creation data
// the record keeps its defaults.
LRESULT OnClientCreate(Window* client, LPARAM lParam)
{
    client->mdi = std::make_unique<MdiClientData>();
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    if (cs && cs->lpCreateParams) {
        const auto* ccs = static_cast<const CLIENTCREATESTRUCT*>(cs->lpCreateParams);
        client->mdi->windowMenu = static_cast<HMENU>(ccs->hWindowMenu);
        client->mdi->firstChildId = ccs->idFirstChild;
    }
    return 0;
}

// Unpacks the message's record for CreateMdiChild. The new child's handle is the message's result,
// and 0 means failure.
LRESULT OnMdiCreate(Window* client, LPARAM lParam)
{
    const auto* mcs = reinterpret_cast<const MDICREATESTRUCTW*>(lParam);
    if (!mcs) return FailWith(ERROR_INVALID_PARAMETER, LRESULT{0});
    return reinterpret_cast<LRESULT>(qvplatform::CreateMdiChild(
        client, 0, mcs->szClass, mcs->szTitle, mcs->style, mcs->x, mcs->y, mcs->cx, mcs->cy,
        static_cast<HINSTANCE>(mcs->hOwner), mcs->lParam));
}

// Checks a handle that came in a message: a window of another client, or one that is no MDI child,
// gives null and the request is dropped.
Window* OwnChild(Window* client, WPARAM wParam)
{
    Window* child = qvplatform::FindWindowRecord(reinterpret_cast<HWND>(wParam));
    return (child && child->parent == client && (child->exStyle & WS_EX_MDICHILD)) ? child : nullptr;
}

// The scroll bars show the children that reach beyond the visible area:
// the range is the union of that area and the children's frames, the page
// the area, the position the area's place in the union (the area is always
// at 0, so the range starts at or before 0). Children that all fit, or a
// maximised child, leave no bar. Hidden children and one being destroyed
// do not count.
void RecalculateScrollBars(Window* client, const Window* leaving = nullptr)
{
    MdiClientData& data = *client->mdi;
    // Setting a bar can show or hide it, which resizes the client area and leads back here through
    // WM_SIZE. The flag stops that inner call; OnClientScroll sets it too while it moves the
    // children.
    if (data.scrolling || client->dead || client->destroying) return;
    data.scrolling = true;
    RECT area{};
    GetClientRect(client->handle, &area);
    const DWORD style = client->style;
    const int barWidth = GetSystemMetrics(SM_CXVSCROLL);
    const int barHeight = GetSystemMetrics(SM_CYHSCROLL);
    // The client rectangle leaves out bars that are showing now. Their room is added back so that
    // the need for bars is judged as if there were none.
    if (style & WS_VSCROLL) area.right += barWidth;
    if (style & WS_HSCROLL) area.bottom += barHeight;
    RECT kids{};
    bool any = false;
    Window* active = qvplatform::PeekWindowRecord(data.active);
    const bool maximised = active && (active->style & WS_MAXIMIZE);
    if (!maximised) {
        for (Window* w : ChildrenInOrder(client, true)) {
            if (w == leaving) continue;
            // The first child sets the starting rectangle; starting from the empty one would
            // always draw the point 0,0 into the union.
            if (!any) kids = w->rect;
            kids.left = std::min(kids.left, w->rect.left);
            kids.top = std::min(kids.top, w->rect.top);
            kids.right = std::max(kids.right, w->rect.right);
            kids.bottom = std::max(kids.bottom, w->rect.bottom);
            any = true;
        }
    }
    // A bar along one side takes room from the other direction.
    bool horizontal = any && (kids.left < area.left || kids.right > area.right);
    bool vertical = any && (kids.top < area.top || kids.bottom > area.bottom);
    // For example, in an area of 400 by 300 with bars 17 thick, a child reaching to 450 by 290
    // needs the horizontal bar. That leaves a height of 283, so the vertical bar is needed as
    // well.
    if (horizontal && !vertical) vertical = kids.bottom > area.bottom - barHeight;
    if (vertical && !horizontal) horizontal = kids.right > area.right - barWidth;
    if (vertical) area.right -= barWidth;
    if (horizontal) area.bottom -= barHeight;
    RECT reach = area;
    if (any) {
        reach.left = std::min(reach.left, kids.left);
        reach.top = std::min(reach.top, kids.top);
        reach.right = std::max(reach.right, kids.right);
        reach.bottom = std::max(reach.bottom, kids.bottom);
    }
    // A bar that is not needed gets an empty range, which hides it. The upper end of a range is
    // inclusive, hence the minus one: children from -100 to 500 in an area 400 wide give the range
    // -100 to 499, page 400, position 0.
    const auto set = [&](int bar, bool needed, int low, int high, int page) {
        SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
        if (needed) {
            info.nMin = low;
            info.nMax = high - 1;
            info.nPage = static_cast<UINT>(std::max(page, 1));
        }
        SetScrollInfo(client->handle, bar, &info, TRUE);
    };
    set(SB_HORZ, horizontal, reach.left, reach.right, area.right);
    // Setting the first bar can run handlers, so the client is checked before the second.
    if (!client->dead) set(SB_VERT, vertical, reach.top, reach.bottom, area.bottom);
    data.scrolling = false;
}

// WM_HSCROLL and WM_VSCROLL: the children move by the distance the bar's
// position moves.
LRESULT OnClientScroll(Window* client, int bar, WORD code)
{
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    // A bar with an empty range is one that RecalculateScrollBars has switched off, so there is
    // nothing to scroll.
    if (!GetScrollInfo(client->handle, bar, &info) || info.nMax <= info.nMin) return 0;
    const int page = static_cast<int>(std::max<UINT>(info.nPage, 1));
    const int line = std::max(1, page / 10);
    // The last position that still shows a full page: range -100 to 499 with page 400 ends at 100.
    const int last = std::max(info.nMin, info.nMax - page + 1);
    int position = info.nPos;
    switch (code) {
    case SB_LINEUP: position -= line; break;
    case SB_LINEDOWN: position += line; break;
    case SB_PAGEUP: position -= page; break;
    case SB_PAGEDOWN: position += page; break;
    case SB_THUMBTRACK:
    // Taken from the scroll info because the message itself carries just 16 bits of the position.
    case SB_THUMBPOSITION: position = info.nTrackPos; break;
    case SB_TOP: position = info.nMin; break;
    case SB_BOTTOM: position = last; break;
    default: return 0;
    }
    position = std::clamp(position, info.nMin, last);
    // The children move against the bar: going from 0 to 40 gives -40, so they shift left or up by
    // 40.
    const int shift = info.nPos - position;
    if (shift == 0) return 0;
    MdiClientData& data = *client->mdi;
    // Holds back recalculation while some children have moved and others have not; it is done
    // once, after the loop.
    data.scrolling = true;
    // Hidden children move as well, so that they keep their place among the others when shown
    // again.
    for (HWND h : HandlesOf(ChildrenInOrder(client, false))) {
        Window* w = qvplatform::PeekWindowRecord(h);
        if (!w || w->dead) continue;
        const int x = w->rect.left + (bar == SB_HORZ ? shift : 0);
        const int y = w->rect.top + (bar == SB_VERT ? shift : 0);
        SetWindowPos(h, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    data.scrolling = false;
    if (!client->dead) {
        InvalidateRect(client->handle, nullptr, TRUE);
        // The visible area is at 0 again after the move, so the range is worked out anew around
        // the children: a range of -100 to 499 scrolled by 40 becomes -140 to 459.
        RecalculateScrollBars(client);
    }
    return 0;
}

LRESULT OnClientSize(Window* client)
{
    // A maximised child is fitted to the new size first, and the scroll bars are judged after
    // that.
    Window* active = qvplatform::PeekWindowRecord(client->mdi->active);
    if (active && (active->style & WS_MAXIMIZE)) {
        // Keep the maximised child filling the client area.
        active->style &= ~static_cast<DWORD>(WS_MAXIMIZE);
        qvplatform::ShowWindowRecord(active, SW_SHOWMAXIMIZED);
    }
    if (!client->dead) RecalculateScrollBars(client);
    return 0;
}

LRESULT CALLBACK MdiClientProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* client = qvplatform::FindWindowRecord(handle);
    if (!client) return 0;
    if (message == WM_NCCREATE || message == WM_CREATE) {
        if (message == WM_CREATE) return OnClientCreate(client, lParam);
        return DefWindowProcW(handle, message, wParam, lParam);
    }
    // Until WM_CREATE has attached the MDI record, messages get the default treatment; the cases
    // below rely on the record being there.
    if (!client->mdi) return DefWindowProcW(handle, message, wParam, lParam);
    MdiClientData& data = *client->mdi;
    switch (message) {
    case WM_MDICREATE: return OnMdiCreate(client, lParam);
    case WM_MDIDESTROY:
        if (Window* child = OwnChild(client, wParam)) DestroyWindow(child->handle);
        return 0;
    case WM_MDIACTIVATE:
        if (Window* child = OwnChild(client, wParam)) Activate(client, child);
        return 0;
    case WM_MDIGETACTIVE: {
        Window* active = qvplatform::PeekWindowRecord(data.active);
        // The optional BOOL tells the caller whether the active child is maximised. It is FALSE
        // when there is no active child.
        if (lParam) *reinterpret_cast<BOOL*>(lParam) = active && (active->style & WS_MAXIMIZE);
        return reinterpret_cast<LRESULT>(active ? active->handle : nullptr);
    }
    case WM_MDIMAXIMIZE:
        // Only the active child is ever maximised: the child comes up first
        // (taking the state of a maximised one it replaces).
        if (Window* child = OwnChild(client, wParam)) {
            WindowLock childLock(child);
            if (!(child->style & WS_DISABLED)) Activate(client, child);
            if (!child->dead && !client->dead) qvplatform::ShowWindowRecord(child, SW_SHOWMAXIMIZED);
        }
        return 0;
    case WM_MDIRESTORE:
        if (Window* child = OwnChild(client, wParam)) qvplatform::ShowWindowRecord(child, SW_RESTORE);
        return 0;
    case WM_MDINEXT: Next(client, reinterpret_cast<HWND>(wParam), lParam != 0); return 0;
    case WM_MDICASCADE: Cascade(client); return TRUE;
    case WM_MDITILE: return Tile(client, wParam);
    case WM_MDIICONARRANGE: ArrangeIcons(client); return 0;
    case WM_MDISETMENU: {
        // The frame takes the new bar, the list of children moves to the
        // new window menu, and a maximised child's buttons to the new bar.
        Window* frame = FrameOf(client);
        // The result of the message is the bar in use before. Without a usable frame it is the one
        // remembered from an earlier WM_MDISETMENU.
        const HMENU old = frame ? GetMenu(frame->handle) : data.frameMenu;
        if (wParam) {
            const HMENU bar = reinterpret_cast<HMENU>(wParam);
            if (!IsMenu(bar)) return FailWith(ERROR_INVALID_MENU_HANDLE, LRESULT{0});
            data.frameMenu = bar;
            if (frame && bar != old) {
                WindowLock frameLock(frame);
                SetMenu(frame->handle, bar);
                // Changing the bar can resize the frame and run its handlers, so the client may be
                // gone by now.
                if (client->dead) return 0;
            }
        }
        if (lParam) {
            // Must come before windowMenu is replaced, or the entries would stay behind in the old
            // menu.
            UnlistChildren(data, data.windowMenu);
            data.windowMenu = reinterpret_cast<HMENU>(lParam);
        }
        RefreshWindowMenu(client);
        ShowMaximisedChild(client);
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_MDIREFRESHMENU: {
        RefreshWindowMenu(client);
        ShowMaximisedChild(client);
        Window* frame = FrameOf(client);
        return reinterpret_cast<LRESULT>(frame ? GetMenu(frame->handle) : data.frameMenu);
    }
    case WM_SIZE:
        // The default handling comes first, then the children and bars are fitted to the new size.
        DefWindowProcW(handle, message, wParam, lParam);
        return OnClientSize(client);
    case WM_HSCROLL: return OnClientScroll(client, SB_HORZ, LOWORD(wParam));
    case WM_VSCROLL: return OnClientScroll(client, SB_VERT, LOWORD(wParam));
    case WM_SETFOCUS:
        // The client does not keep the focus but hands it to the active child, unless that one is
        // minimised.
        if (Window* active = qvplatform::PeekWindowRecord(data.active)) {
            if (!(active->style & WS_MINIMIZE)) SetFocus(active->handle);
        }
        return 0;
    default: return DefWindowProcW(handle, message, wParam, lParam);
    }
}

} // namespace

namespace qvplatform {

bool IsMdiClient(const Window* window)
{
    // The record is attached in WM_CREATE, so a client still being created does not count yet.
    return window && window->mdi != nullptr;
}

// Shared by WM_MDICREATE and CreateMDIWindowW. The client must already have its MDI record; both
// callers see to that. Creates the window, enters it in the list, then maximises and activates it
// as needed. Returns null if the child or the client did not survive its own creation messages.
HWND CreateMdiChild(Window* client, DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style,
                    int x, int y, int cx, int cy, HINSTANCE instance, LPARAM param)
{
    WindowLock lock(client);
    MdiClientData& data = *client->mdi;
    // Without MDIS_ALLCHILDSTYLES the caller's style is replaced by the standard one, and just the
    // minimise, maximise and scroll bar bits are taken over. With it the style is kept and
    // WS_CHILD added.
    if (!(client->style & MDIS_ALLCHILDSTYLES)) {
        style = WS_CHILD | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_VISIBLE |
                (style & (WS_MINIMIZE | WS_MAXIMIZE | WS_HSCROLL | WS_VSCROLL));
    } else {
        style |= WS_CHILD;
    }
    // The handle is kept as well as the record, because creating the window runs handlers that may
    // destroy the active child.
    const HWND activeHandle = data.active;
    Window* active = PeekWindowRecord(activeHandle);
    // A visible child opened over a maximised one comes up maximised too.
    if (active && (active->style & WS_MAXIMIZE) && (style & WS_VISIBLE)) style |= WS_MAXIMIZE;
    RECT area;
    GetClientRect(client->handle, &area);
    // A default x sets y as well, whatever was passed. Positions step down the diagonal and start
    // over after eight children.
    if (x == CW_USEDEFAULT) {
        const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
        const int n = data.cascadeNext++ % 8;
        x = n * step;
        y = n * step;
    }
    // A default width sets the height too, at three quarters of the area: 800 by 600 gives 600 by
    // 450.
    if (cx == CW_USEDEFAULT) {
        cx = area.right * 3 / 4;
        cy = area.bottom * 3 / 4;
    }
    // The child's creation data is the MDI record, as MDI children expect.
    MDICREATESTRUCTW mcs{className, title, instance, x, y, cx, cy, style, param};
    // The next id in the row: with firstChildId 100 and three children the new one gets 103,
    // matching index 3 once it is appended.
    const UINT id = data.firstChildId + static_cast<UINT>(data.children.size());
    // WS_MAXIMIZE is held back here and applied further down, when the child is in the list and
    // the previous maximised child has been restored.
    const HWND child = CreateWindowRecord(
        exStyle | WS_EX_MDICHILD | WS_EX_WINDOWEDGE, className, title, style & ~static_cast<DWORD>(WS_MAXIMIZE),
        x, y, cx, cy, client->handle, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), instance,
        &mcs);
    if (!child || client->dead) return nullptr;
    data.children.push_back(child);
    Window* w = PeekWindowRecord(child);
    if (!w) return nullptr;
    WindowLock childLock(w);
    if (style & WS_MAXIMIZE) {
        // The creation ran the new child's procedure: the old one may be gone.
        active = PeekWindowRecord(activeHandle);
        if (active && (active->style & WS_MAXIMIZE)) {
            ShowWindowRecord(active, SW_SHOWNOACTIVATE);
        }
        if (!w->dead) ShowWindowRecord(w, SW_SHOWMAXIMIZED);
    }
    // A hidden child is created without being activated.
    if (!w->dead && (w->style & WS_VISIBLE)) Activate(client, w);
    if (!client->dead) RefreshWindowMenu(client);
    return w->dead ? nullptr : child;
}

// Runs while the child's record can still take messages. Activation passes on first, then the
// child leaves the list and the ids close up, and last the menu, caption and scroll bars are
// redone without it.
void MdiChildDestroying(Window* client, Window* child)
{
    if (!client->mdi) return;
    WindowLock lock(client);
    MdiClientData& data = *client->mdi;
    if (data.active == child->handle) {
        Window* next = nullptr;
        // The successor is the frontmost visible child that is enabled, as the list comes in
        // z-order.
        for (Window* w : ChildrenInOrder(client, true)) {
            if (w != child && !(w->style & WS_DISABLED)) {
                next = w;
                break;
            }
        }
        if (next) {
            Activate(client, next);
        } else {
            // With no successor the active child is cleared before the messages, so handlers
            // already see none. The zero in lParam tells the child that no other takes its place.
            data.active = nullptr;
            SendToWindow(child, WM_NCACTIVATE, FALSE, 0);
            SendToWindow(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child->handle), 0);
        }
    }
    // The old entries go while their ids are still those they were listed under; Renumber then
    // gives out new ones.
    UnlistChildren(data, data.windowMenu);
    data.children.erase(std::remove(data.children.begin(), data.children.end(), child->handle),
                        data.children.end());
    Renumber(data);
    RefreshWindowMenu(client);
    if (client->dead) return;
    // The child is passed along so that its buttons, its name and its rectangle no longer count.
    ShowMaximisedChild(client, child);
    RecalculateScrollBars(client, child);
}

// Brings the frame's buttons and caption and the client's scroll bars in line with the children's
// present places and states. During a scroll the second call does nothing, as the flag is set.
void MdiChildPlaced(Window* client)
{
    if (!client->mdi) return;
    ShowMaximisedChild(client);
    RecalculateScrollBars(client);
}

// After a change of bar, the remembered menu no longer matches the frame's, so ShowMaximisedChild
// takes the buttons off the old bar and puts them on the new one.
void MdiFrameMenuChanged(Window* frame)
{
    for (Window* w : frame->children)
        if (!w->dead && IsMdiClient(w)) ShowMaximisedChild(w);
}

} // namespace qvplatform

QV_EXTERN_C HWND WINAPI CreateMDIWindowW(LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                                         int y, int width, int height, HWND mdiClient,
                                         HINSTANCE instance, LPARAM lParam)
{
    Window* client = qvplatform::FindWindowRecord(mdiClient);
    if (!client) return nullptr;
    // CreateMdiChild uses the MDI record without a check, so a window that is no client has to be
    // turned away here.
    if (!qvplatform::IsMdiClient(client)) return FailWith(ERROR_INVALID_PARAMETER, HWND{nullptr});
    return qvplatform::CreateMdiChild(client, 0, className, windowName, style, x, y, width, height,
                                      instance, lParam);
}

QV_EXTERN_C LRESULT WINAPI DefMDIChildProcW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* child = qvplatform::FindWindowRecord(handle);
    if (!child) return 0;
    Window* client = ClientOf(child);
    if (!client) return DefWindowProcW(handle, message, wParam, lParam);
    // Both records are read after handlers have run, so they are held for the whole call.
    WindowLock childLock(child);
    WindowLock clientLock(client);
    switch (message) {
    case WM_SETFOCUS:
        // Clicking or tabbing into a child makes it active. The test stops a second round when
        // ActivateChild itself has set the focus.
        if (client->mdi->active != handle) Activate(client, child);
        return 0;
    case WM_MOUSEACTIVATE:
        if (client->mdi->active != handle) Activate(client, child);
        return DefWindowProcW(handle, message, wParam, lParam);
    case WM_CHILDACTIVATE: Activate(client, child); return 0;
    case WM_SETTEXT: {
        // The window menu shows the new title, and the frame's caption
        // when the child is maximised.
        const LRESULT done = DefWindowProcW(handle, message, wParam, lParam);
        if (child->dead || client->dead) return done;
        RefreshWindowMenu(client);
        // The caption names the child only while its buttons are in the frame, so another child's
        // new title leaves it alone.
        if (client->mdi->barChild == handle) ShowTitle(*client->mdi, FrameOf(client), child);
        return done;
    }
    case WM_CLOSE:
        // Closing goes through the client, which destroys the child after checking that it is its
        // own.
        SendMessageW(client->handle, WM_MDIDESTROY, reinterpret_cast<WPARAM>(handle), 0);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are used by the system itself and have to be
        // masked off before comparing.
        switch (wParam & 0xFFF0) {
        case SC_MAXIMIZE:
            // Sent through the client, which activates the child before maximising it.
            SendMessageW(client->handle, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(handle), 0);
            return 0;
        case SC_RESTORE:
            SendMessageW(client->handle, WM_MDIRESTORE, reinterpret_cast<WPARAM>(handle), 0);
            return 0;
        // Sent as WM_CLOSE to the child's own procedure, so that the program can ask about unsaved
        // work or refuse.
        case SC_CLOSE: SendMessageW(handle, WM_CLOSE, 0, 0); return 0;
        case SC_NEXTWINDOW:
            SendMessageW(client->handle, WM_MDINEXT, reinterpret_cast<WPARAM>(handle), 0);
            return 0;
        case SC_PREVWINDOW:
            SendMessageW(client->handle, WM_MDINEXT, reinterpret_cast<WPARAM>(handle), 1);
            return 0;
        default: return DefWindowProcW(handle, message, wParam, lParam);
        }
    default: return DefWindowProcW(handle, message, wParam, lParam);
    }
}

QV_EXTERN_C LRESULT WINAPI DefFrameProcW(HWND frame, HWND mdiClient, UINT message, WPARAM wParam,
                                         LPARAM lParam)
{
    Window* client = mdiClient ? qvplatform::PeekWindowRecord(mdiClient) : nullptr;
    // A frame without a client, for instance before it has created one, behaves like an ordinary
    // window.
    if (!client || !qvplatform::IsMdiClient(client)) {
        return DefWindowProcW(frame, message, wParam, lParam);
    }
    switch (message) {
    case WM_COMMAND: {
        const UINT id = LOWORD(wParam);
        const MdiClientData& data = *client->mdi;
        // With firstChildId 100 and three children, ids 100 to 102 are theirs, and 102 picks index
        // 2.
        if (id >= data.firstChildId && id < data.firstChildId + data.children.size()) {
            // A child's entry in the window menu.
            if (Window* child = qvplatform::PeekWindowRecord(data.children[id - data.firstChildId])) {
                // A minimised child is restored first, so that choosing it in the menu brings up a
                // usable window.
                if (child->style & WS_MINIMIZE) qvplatform::ShowWindowRecord(child, SW_RESTORE);
                Activate(client, child);
            }
            return 0;
        }
        // These ids come from the buttons and the system menu in the bar. If there is no active
        // child, the command falls through to the default procedure.
        if (id >= 0xF000) {
            // The system commands of a maximised child, offered in the frame.
            if (Window* active = qvplatform::PeekWindowRecord(data.active)) {
                return SendMessageW(active->handle, WM_SYSCOMMAND, wParam, lParam);
            }
        }
        return DefWindowProcW(frame, message, wParam, lParam);
    }
    case WM_SETTEXT: {
        // While a maximised child is named in the caption, the text is the
        // frame's own title before it.
        MdiClientData& data = *client->mdi;
        if (!data.titled) return DefWindowProcW(frame, message, wParam, lParam);
        const auto* text = reinterpret_cast<LPCWSTR>(lParam);
        // The new text becomes the saved title and the caption is composed again around it:
        // setting "Draft" while Notes is maximised shows "Draft - [Notes]", and "Draft" remains
        // after restoring.
        data.frameTitle = text ? qvplatform::WString(qvplatform::WideView(text)) : qvplatform::WString();
        Window* frameRecord = qvplatform::PeekWindowRecord(frame);
        Window* child = qvplatform::PeekWindowRecord(data.barChild);
        if (frameRecord && child) ShowTitle(data, frameRecord, child);
        else return DefWindowProcW(frame, message, wParam, lParam);
        return TRUE;
    }
    // The frame passes the focus to the client, whose own WM_SETFOCUS passes it to the active
    // child.
    case WM_SETFOCUS: SetFocus(mdiClient); return 0;
    case WM_SIZE:
        // The client fills the whole client area. A frame that keeps room for a toolbar or status
        // bar has to place the client itself and not pass this message on.
        MoveWindow(mdiClient, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_NCACTIVATE:
        if (Window* active = qvplatform::PeekWindowRecord(client->mdi->active)) {
            // The active child's title bar follows the frame's, so the two look active or inactive
            // together.
            qvplatform::SendToWindow(active, WM_NCACTIVATE, wParam, lParam);
        }
        return DefWindowProcW(frame, message, wParam, lParam);
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_NEXTWINDOW || (wParam & 0xFFF0) == SC_PREVWINDOW) {
            // The zero handle stands for the active child; lParam is nonzero for going backward.
            SendMessageW(mdiClient, WM_MDINEXT, 0, (wParam & 0xFFF0) == SC_PREVWINDOW);
            return 0;
        }
        return DefWindowProcW(frame, message, wParam, lParam);
    default: return DefWindowProcW(frame, message, wParam, lParam);
    }
}

// For the program's message loop: TRUE means the key was used up and must not be translated or
// dispatched again. Handles Ctrl+F4, Ctrl+F6 and Ctrl+Tab, with Shift turning the last two around.
QV_EXTERN_C BOOL WINAPI TranslateMDISysAccel(HWND mdiClient, LPMSG msg)
{
    if (!msg) return FALSE;
    Window* client = qvplatform::PeekWindowRecord(mdiClient);
    if (!client || !qvplatform::IsMdiClient(client)) return FALSE;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
    Window* active = qvplatform::PeekWindowRecord(client->mdi->active);
    if (!active || (active->style & WS_DISABLED)) return FALSE;
    // The high bit of GetKeyState says that the key is down; the low bit is just a toggle.
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
    // Alt rules the key out, so that combinations such as Ctrl+Alt+Tab are left to others.
    if (!ctrl || alt) return FALSE;
    WPARAM command = 0;
    switch (msg->wParam) {
    case VK_F4: command = SC_CLOSE; break;
    case VK_F6:
    case VK_TAB: command = shift ? SC_PREVWINDOW : SC_NEXTWINDOW; break;
    default: return FALSE;
    }
    // Goes to the child rather than the client, so that its own procedure sees the command first.
    // DefMDIChildProcW then turns it into WM_CLOSE or WM_MDINEXT.
    SendMessageW(active->handle, WM_SYSCOMMAND, command, 0);
    return TRUE;
}
