// Menus: the items of menu bars and popup menus, and menus built from
// templates. A menu handle is the menu record; every call checks it
// against the menus alive, so a destroyed handle is refused, not read.
#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "platform/core/last_error.h"
#include "platform/core/text.h"
#include "platform/menu.h"
#include "platform/resources.h"
#include "platform/resources/module_resources.h"
#include "platform/user/mdi.h"
#include "platform/user/menu_tracking.h"
#include "platform/user/window_store.h"

using qvplatform::FailWith;
using qvplatform::WString;

namespace {

// Keeps menus as heap records whose address is the handle, and serves the Windows menu calls on
// them. A call takes the one lock, turns the handle into a record through the set of live menus,
// finds the item by position or command id, and then reads or changes it in place. Menus come from
// the create calls, from binary templates, or as window menus built on first request. Popup
// tracking is split from the records: the choice comes either from a prepared test answer or from
// the tracking code, and is then returned or posted to the owner.
struct Menu;

struct MenuItem {
    // MFT_STRING is zero, so a text item is recognised by the absence of the separator, bitmap and
    // owner-draw bits, not by a bit of its own.
    UINT type = MFT_STRING;
    // MF_ bits; zero means enabled and unchecked.
    UINT state = 0;
    // For a popup added through the flag calls this holds the low 32 bits of the popup's handle,
    // and a popup read from an old-style template keeps 0.
    UINT id = 0;
    // Null for a command or a separator. Destroying the menu that holds the item destroys this
    // popup too, unless it is some window's window menu.
    Menu* subMenu = nullptr;
    // The caller's own value. For an owner-drawn item added through the flag calls it is the text
    // argument, kept as a number and not read as a string.
    ULONG_PTR data = 0;
    WString text;
    HBITMAP bitmap = nullptr;
    HBITMAP checked = nullptr;
    HBITMAP unchecked = nullptr;
};

struct Menu {
    bool popup = false;
    // An item's position is its index here, so an insertion or removal shifts the positions after
    // it and invalidates references to items.
    std::vector<MenuItem> items;
};

// Guards the menu records, both tables and the prepared popup answer. It must be recursive:
// GetSystemMenu holds it while calling IsMenu, DestroyMenu and AppendMenuW, which lock it again.
std::recursive_mutex g_menuMutex;
// The menus alive. The set is allocated once and not freed, so menu calls made while static
// objects are being destroyed still find it.
std::set<Menu*>& g_menus = *new std::set<Menu*>;
// The window menus made by GetSystemMenu, by window.
std::map<HWND, HMENU>& g_systemMenus = *new std::map<HWND, HMENU>;

// Compares pointers only and does not read the menu, so the answer rests on the table alone. The
// caller holds g_menuMutex.
bool IsWindowMenuOfAWindow(const Menu* menu)
{
    for (const auto& [window, systemMenu] : g_systemMenus)
        if (reinterpret_cast<const Menu*>(systemMenu) == menu) return true;
    return false;
}

// The handle is only compared with the set, not dereferenced, so a null or stale value gives null.
// The record returned stays valid only while the caller holds g_menuMutex, since another thread
// could destroy the menu once it is released.
Menu* FindMenu(HMENU handle)
{
    auto* menu = reinterpret_cast<Menu*>(handle);
    return g_menus.count(menu) ? menu : nullptr;
}

// A null menu gives a null handle, which is how GetSubMenu and GetMenuItemInfoW report an item
// without a popup.
HMENU HandleOf(Menu* menu) { return reinterpret_cast<HMENU>(menu); }

// The caller holds g_menuMutex. The record lives until Destroy removes it from the set and deletes
// it.
HMENU NewMenu(bool popup)
{
    auto* menu = new Menu{popup, {}};
    g_menus.insert(menu);
    return HandleOf(menu);
}

// Frees a menu and the popups below it. The window menu test applies to nested popups only, so
// GetSystemMenu can still destroy a window's own menu by passing it directly.
void Destroy(Menu* menu, int depth = 0)
{
    // Leaving the set comes before the walk over the items: if a popup below leads back here, the
    // nested call finds nothing to erase and returns, so the record is neither deleted twice nor
    // deleted while its items are being walked.
    if (!g_menus.erase(menu)) return;
    // Menus nest only as deep as a caller built them; a cycle is cut by the
    // erase above, since a menu already gone is not visited again.
    // A window's own window menu, lent to a menu bar (a maximised document
    // window's button on its frame's bar), stays with its window.
    for (MenuItem& item : menu->items) {
        if (item.subMenu && depth < 64 && !IsWindowMenuOfAWindow(item.subMenu)) Destroy(item.subMenu, depth + 1);
    }
    delete menu;
}

// The item at a position, or by command anywhere below (submenus first
// searched after the items of their own level, as callers expect of ids).
struct Found {
    // Null when nothing was found; index then means nothing. A result holds only until the items
    // of this menu change, so it is used under the same lock.
    Menu* menu = nullptr;
    size_t index = 0;
};

// By position only this menu is searched. By command id the order is: commands of this level, then
// each popup in turn with its whole subtree, then the popup items of this level. With id 5 on a
// command inside the first popup and also on a popup item of the bar, the command inside wins. The
// menu returned may therefore be a nested one, and callers must edit found.menu rather than the
// menu they passed.
Found Locate(Menu* menu, UINT item, bool byPosition, int depth = 0)
{
    if (byPosition) {
        if (item < menu->items.size()) return {menu, item};
        return {};
    }
    for (size_t i = 0; i < menu->items.size(); ++i) {
        if (!menu->items[i].subMenu && menu->items[i].id == item) return {menu, i};
    }
    // Ends the search where popups contain each other. A popup item's own id is not tried at this
    // depth either.
    if (depth >= 64) return {};
    for (size_t i = 0; i < menu->items.size(); ++i) {
        Menu* sub = menu->items[i].subMenu;
        // A popup may have been destroyed on its own while the item still points to it, so it is
        // looked up in the set before its items are read.
        if (sub && g_menus.count(sub)) {
            const Found found = Locate(sub, item, false, depth + 1);
            if (found.menu) return found;
        }
    }
    // A popup item answers to its own id, when it has one.
    for (size_t i = 0; i < menu->items.size(); ++i) {
        if (menu->items[i].subMenu && menu->items[i].id == item) return {menu, i};
    }
    return {};
}

// MF_BYCOMMAND is zero, so flags without MF_BYPOSITION mean a search by command id.
bool ByPosition(UINT flags) { return (flags & MF_BYPOSITION) != 0; }

// The item the old flag calls describe.
bool ItemFromFlags(UINT flags, UINT_PTR idOrPopup, LPCWSTR text, MenuItem& item)
{
    // Starts from a blank item, so nothing of an earlier item survives; ModifyMenuW therefore
    // replaces state and check bitmaps as well as text.
    item = MenuItem{};
    // MF_POPUP and MF_BYPOSITION share the flags argument but do not describe the item's look, so
    // the masks keep them out of type and state.
    item.type = flags & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR | MF_MENUBARBREAK | MF_MENUBREAK |
                         MF_RIGHTJUSTIFY);
    item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
    if (flags & MF_POPUP) {
        Menu* sub = FindMenu(reinterpret_cast<HMENU>(idOrPopup));
        // A popup must be a live menu. Refusing it here, before the callers touch their menu,
        // leaves that menu as it was.
        if (!sub) return false;
        item.subMenu = sub;
        item.id = static_cast<UINT>(idOrPopup);
    } else {
        item.id = static_cast<UINT>(idOrPopup);
    }
    // The meaning of the text argument depends on the type: a bitmap handle, the owner's value, or
    // a string. The bitmap and owner-draw cases must be tested first, since their value may not
    // point to readable text.
    if (flags & MF_BITMAP) {
        item.bitmap = reinterpret_cast<HBITMAP>(const_cast<LPWSTR>(text));
    } else if (flags & MF_OWNERDRAW) {
        item.data = reinterpret_cast<ULONG_PTR>(text);
    } else if (!(flags & MF_SEPARATOR) && text) {
        item.text = WString(qvplatform::WideView(text));
    }
    return true;
}

// Writes only the fields named in fMask, so the same code fills a blank item for InsertMenuItemW
// and updates a copy for SetMenuItemInfoW. Both refusals come before the first write.
bool ApplyInfo(const MENUITEMINFOW& info, MenuItem& item)
{
    // The structure is accepted with or without its last field, hbmpItem. On a 64-bit build that
    // means 72 bytes at least, against 80 for the full form.
    if (info.cbSize < sizeof(MENUITEMINFOW) - sizeof(HBITMAP)) return false;
    if (info.fMask & MIIM_SUBMENU) {
        // A null hSubMenu is allowed and turns the item back into a plain one; any other value
        // must be a live menu.
        if (info.hSubMenu && !FindMenu(info.hSubMenu)) return false;
        item.subMenu = reinterpret_cast<Menu*>(info.hSubMenu);
    }
    if (info.fMask & MIIM_TYPE) {
        // The old form: type and text (or bitmap) together.
        item.type = info.fType;
        if (info.fType & MFT_BITMAP) item.bitmap = reinterpret_cast<HBITMAP>(info.dwTypeData);
        else if (!(info.fType & (MFT_SEPARATOR | MFT_OWNERDRAW)) && info.dwTypeData)
            item.text = WString(qvplatform::WideView(info.dwTypeData));
    }
    if (info.fMask & MIIM_FTYPE) item.type = info.fType;
    if (info.fMask & MIIM_STRING) {
        item.text = info.dwTypeData ? WString(qvplatform::WideView(info.dwTypeData)) : WString();
    }
    if (info.fMask & MIIM_STATE) item.state = info.fState;
    if (info.fMask & MIIM_ID) item.id = info.wID;
    if (info.fMask & MIIM_DATA) item.data = info.dwItemData;
    if (info.fMask & MIIM_CHECKMARKS) {
        item.checked = info.hbmpChecked;
        item.unchecked = info.hbmpUnchecked;
    }
    // A caller with the shorter structure has no hbmpItem, so reading it would go past the end of
    // its memory.
    if ((info.fMask & MIIM_BITMAP) && info.cbSize >= sizeof(MENUITEMINFOW)) item.bitmap = info.hbmpItem;
    return true;
}

// Copies text as the get calls do: the length without the zero when no
// buffer is given, else as much as fits, ended by a zero.
UINT CopyText(const WString& text, LPWSTR buffer, UINT size)
{
    if (!buffer || size == 0) return static_cast<UINT>(text.size());
    // One place is kept for the zero. "Open" into a buffer of 3 stores "Op" and a zero and returns
    // 2; size is at least 1 here, so the subtraction cannot wrap.
    const size_t copied = std::min<size_t>(text.size(), size - 1);
    std::copy(text.begin(), text.begin() + copied, buffer);
    buffer[copied] = 0;
    return static_cast<UINT>(copied);
}

// ---- templates ------------------------------------------------------------

struct TemplateReader {
    const uint8_t* bytes;
    // The readers below return false instead of reading past this size, and the failure passes up
    // to MenuFromTemplate, which discards the whole menu.
    size_t size;
    // Offset of the next unread byte from the start of the template.
    size_t at = 0;

    bool Word(uint16_t& value)
    {
        // The first test keeps size - at from wrapping to a huge number when the offset lies
        // beyond the end.
        if (at > size || size - at < 2) return false;
        // Built byte by byte, low byte first, so the data may lie at an odd address: bytes 34 12
        // give 0x1234.
        value = static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
        at += 2;
        return true;
    }
    bool Dword(uint32_t& value)
    {
        uint16_t low = 0, high = 0;
        if (!Word(low) || !Word(high)) return false;
        value = low | (static_cast<uint32_t>(high) << 16);
        return true;
    }
    // Reads up to and including the closing zero. Text that runs to the end of the data without
    // one is a failure.
    bool Text(WString& text)
    {
        text.clear();
        for (uint16_t c = 0; Word(c);) {
            if (!c) return true;
            text += static_cast<char16_t>(c);
        }
        return false;
    }
    bool Align()
    {
        // Rounds up to a multiple of four, counted from the start of the template and not from the
        // memory address: 6 becomes 8, and 8 stays 8.
        const size_t aligned = (at + 3) & ~size_t{3};
        if (aligned > size) return false;
        at = aligned;
        return true;
    }
};

// Reads one level of an old-style template until an item carries MF_END. Each item is flags, then
// an id for commands only, then text; a popup's items follow its text directly, so the recursion
// must finish before the next item of this level can be read.
bool ReadItems(TemplateReader& reader, Menu* menu, int depth)
{
    // Bounds the recursion, since the nesting depth is dictated by the data.
    if (depth > 16) return false;
    while (true) {
        uint16_t flags = 0, id = 0;
        if (!reader.Word(flags)) return false;
        MenuItem item;
        if (flags & MF_POPUP) {
            if (!reader.Text(item.text)) return false;
            HMENU sub = NewMenu(true);
            item.subMenu = reinterpret_cast<Menu*>(sub);
            // The popup is attached before its items are read, so when the read fails halfway,
            // destroying the top menu reaches it and frees it as well.
            menu->items.push_back(item);
            if (!ReadItems(reader, item.subMenu, depth + 1)) return false;
        } else {
            if (!reader.Word(id) || !reader.Text(item.text)) return false;
            item.id = id;
            // A separator is an item with neither id nor text.
            if (id == 0 && item.text.empty() && !(flags & ~MF_END)) item.type = MFT_SEPARATOR;
            menu->items.push_back(item);
        }
        // Taken only after the push and the recursion. The nested call adds to the popup's own
        // list, so this is still the item just read.
        MenuItem& added = menu->items.back();
        // Added with |= so that the separator type set above is kept.
        added.type |= flags & (MF_BITMAP | MF_OWNERDRAW | MF_MENUBARBREAK | MF_MENUBREAK | MF_RIGHTJUSTIFY);
        added.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
        if (flags & MF_END) return true;
    }
}

// Reads one level of an extended template. Type, state and id are full 32-bit values here and are
// stored as they come, and each item starts on a four-byte boundary.
bool ReadExtendedItems(TemplateReader& reader, Menu* menu, int depth)
{
    if (depth > 16) return false;
    while (true) {
        uint32_t type = 0, state = 0, id = 0;
        uint16_t flags = 0;
        MenuItem item;
        if (!reader.Align() || !reader.Dword(type) || !reader.Dword(state) || !reader.Dword(id) ||
            !reader.Word(flags) || !reader.Text(item.text) || !reader.Align()) {
            return false;
        }
        item.type = type;
        item.state = state;
        item.id = id;
        menu->items.push_back(item);
        // Bit 0x01 marks a popup. Its help id stands between the padded text and the nested items;
        // it must be read to reach them, though its value is not kept.
        if (flags & 0x01) {
            uint32_t helpId = 0;
            if (!reader.Dword(helpId)) return false;
            Menu* sub = reinterpret_cast<Menu*>(NewMenu(true));
            menu->items.back().subMenu = sub;
            if (!ReadExtendedItems(reader, sub, depth + 1)) return false;
        }
        // Bit 0x80 marks the last item of this level. It is tested after the nested items because
        // those come first in the data.
        if (flags & 0x80) return true;
    }
}

// Builds a menu bar from either template form. The caller holds g_menuMutex, and on failure gets
// null with the partly built menu and its popups already destroyed.
HMENU MenuFromTemplate(const uint8_t* bytes, size_t size)
{
    TemplateReader reader{bytes, size};
    uint16_t version = 0, offset = 0;
    if (!reader.Word(version) || !reader.Word(offset)) return nullptr;
    HMENU handle = NewMenu(false);
    Menu* menu = reinterpret_cast<Menu*>(handle);
    bool ok = false;
    if (version == 0) {
        // The offset counts from the end of the four-byte header, so 0 means the items start at
        // byte 4.
        reader.at += offset;
        ok = reader.at <= size && ReadItems(reader, menu, 0);
    } else if (version == 1) {
        // The offset counts from the field after the version.
        reader.at = 2 + static_cast<size_t>(offset);
        // With an offset of 4 the position is 6, and the alignment at the start of the first item
        // moves it to 8. A version other than 0 or 1 leaves ok false.
        ok = reader.at <= size && ReadExtendedItems(reader, menu, 0);
    }
    if (!ok) {
        Destroy(menu);
        return nullptr;
    }
    return handle;
}

} // namespace

QV_EXTERN_C HMENU WINAPI CreateMenu(void)
{
    std::lock_guard lock(g_menuMutex);
    return NewMenu(false);
}

QV_EXTERN_C HMENU WINAPI CreatePopupMenu(void)
{
    std::lock_guard lock(g_menuMutex);
    return NewMenu(true);
}

QV_EXTERN_C BOOL WINAPI DestroyMenu(HMENU handle)
{
    std::lock_guard lock(g_menuMutex);
    Menu* menu = FindMenu(handle);
    if (!menu) return FailWith(ERROR_INVALID_MENU_HANDLE, FALSE);
    Destroy(menu);
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI IsMenu(HMENU handle)
{
    std::lock_guard lock(g_menuMutex);
    return FindMenu(handle) != nullptr;
}

// With a command id the new item goes in front of the item found, in whichever menu holds it: if
// that item is third in a popup of the bar, the new one becomes third in the same popup.
QV_EXTERN_C BOOL WINAPI InsertMenuW(HMENU handle, UINT position, UINT flags, UINT_PTR idOrPopup,
                                    LPCWSTR text)
{
    std::lock_guard lock(g_menuMutex);
    Menu* menu = FindMenu(handle);
    if (!menu) return FailWith(ERROR_INVALID_MENU_HANDLE, FALSE);
    MenuItem item;
    if (!ItemFromFlags(flags, idOrPopup, text, item)) return FailWith(ERROR_INVALID_MENU_HANDLE, FALSE);
    // Defaults to the end of the menu passed in; a successful search replaces both the menu and
    // the index.
    Found where{menu, menu->items.size()};
    if (position != static_cast<UINT>(-1)) {
        const Found found = Locate(menu, position, ByPosition(flags));
        // A position past the end appends, as an id not found does.
        if (found.menu) where = found;
    }
    where.menu->items.insert(where.menu->items.begin() + static_cast<ptrdiff_t>(where.index), item);
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI AppendMenuW(HMENU handle, UINT flags, UINT_PTR idOrPopup, LPCWSTR text)
{
    // The position -1 skips the search in InsertMenuW, so the item goes at the end of this menu
    // and not into a popup.
    return InsertMenuW(handle, static_cast<UINT>(-1), flags | MF_BYPOSITION, idOrPopup, text);
}

QV_EXTERN_C BOOL WINAPI InsertMenuItemW(HMENU handle, UINT position, BOOL byPosition,
                                        LPCMENUITEMINFOW info)
{
    std::lock_guard lock(g_menuMutex);
    Menu* menu = FindMenu(handle);
    if (!menu) return FailWith(ERROR_INVALID_MENU_HANDLE, FALSE);
    if (!info) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    MenuItem item;
    if (!ApplyInfo(*info, item)) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    Found where{menu, menu->items.size()};
    const Found found = Locate(menu, position, byPosition != FALSE);
    // A position past the end appends, but an unknown command id is an error here, unlike in
    // InsertMenuW.
    if (found.menu) where = found;
    else if (!byPosition) return FailWith(ERROR_MENU_ITEM_NOT_FOUND, FALSE);
    where.menu->items.insert(where.menu->items.begin() + static_cast<ptrdiff_t>(where.index), item);
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI ModifyMenuW(HMENU handle, UINT position, UINT flags, UINT_PTR idOrPopup,
                                    LPCWSTR text)
{
    std::lock_guard lock(g_menuMutex);
    Menu* menu = FindMenu(handle);
    if (!menu) return FailWith(ERROR_INVALID_MENU_HANDLE, FALSE);
    const Found found = Locate(menu, position, ByPosition(flags));
    if (!found.menu) return FailWith(ERROR_MENU_ITEM_NOT_FOUND, FALSE);
    MenuItem item;
    // The replacement is built before the old item is touched, so a dead popup handle leaves the
    // menu unchanged.
    if (!ItemFromFlags(flags, idOrPopup, text, item)) return FailWith(ERROR_INVALID_MENU_HANDLE, FALSE);
    MenuItem& old = found.menu->items[found.index];
    // A popup replaced by another item goes with it, as DeleteMenu would.
    if (old.subMenu && old.subMenu != item.subMenu) Destroy(old.subMenu);
    old = item;
    return TRUE;
}

namespace {

// Shared by DeleteMenu and RemoveMenu. Without destroy the popup is only detached: its handle
// stays valid, and the caller can insert it elsewhere or must destroy it.
BOOL Take(HMENU handle, UINT position, UINT flags, bool destroy)
{
    std::lock_guard lock(g_menuMutex);
    Menu* menu = FindMenu(handle);
    if (!menu) return FailWith(ERROR_INVALID_MENU_HANDLE, FALSE);
    const Found found = Locate(menu, position, ByPosition(flags));
    if (!found.menu) return FailWith(ERROR_MENU_ITEM_NOT_FOUND, FALSE);
    // Read before the erase, because the item holding the pointer is gone afterwards.
    Menu* sub = found.menu->items[found.index].subMenu;
    found.menu->items.erase(found.menu->items.begin() + static_cast<ptrdiff_t>(found.index));
    if (destroy && sub) Destroy(sub);
    return TRUE;
}

} // namespace

QV_EXTERN_C BOOL WINAPI DeleteMenu(HMENU handle, UINT position, UINT flags)
{
    return Take(handle, position, flags, true);
}

QV_EXTERN_C BOOL WINAPI RemoveMenu(HMENU handle, UINT position, UINT flags)
{
    return Take(handle, position, flags, false);
}

QV_EXTERN_C BOOL WINAPI GetMenuItemInfoW(HMENU handle, UINT position, BOOL byPosition,
                                         LPMENUITEMINFOW info)
{
    std::lock_guard lock(g_menuMutex);
    Menu* menu = FindMenu(handle);
    if (!menu) return FailWith(ERROR_INVALID_MENU_HANDLE, FALSE);
    if (!info || info->cbSize < sizeof(MENUITEMINFOW) - sizeof(HBITMAP)) {
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    }
    const Found found = Locate(menu, position, byPosition != FALSE);
    if (!found.menu) return FailWith(ERROR_MENU_ITEM_NOT_FOUND, FALSE);
    const MenuItem& item = found.menu->items[found.index];
    if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = item.type;
    if (info->fMask & MIIM_STATE) info->fState = item.state;
    if (info->fMask & MIIM_ID) info->wID = item.id;
    if (info->fMask & MIIM_SUBMENU) info->hSubMenu = HandleOf(item.subMenu);
    if (info->fMask & MIIM_DATA) info->dwItemData = item.data;
    if (info->fMask & MIIM_CHECKMARKS) {
        info->hbmpChecked = item.checked;
        info->hbmpUnchecked = item.unchecked;
    }
    if ((info->fMask & MIIM_BITMAP) && info->cbSize >= sizeof(MENUITEMINFOW)) info->hbmpItem = item.bitmap;
    // cch is the buffer size on entry and the text length on return. With a null dwTypeData,
    // "Open" gives 4, so the caller asks again with room for 5 characters.
    if (info->fMask & (MIIM_STRING | MIIM_TYPE)) {
        if (item.type & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW)) {
            info->cch = 0;
        } else {
            info->cch = CopyText(item.text, info->dwTypeData, info->cch);
        }
    }
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI SetMenuItemInfoW(HMENU handle, UINT position, BOOL byPosition,
                                         LPCMENUITEMINFOW info)
{
    std::lock_guard lock(g_menuMutex);
    Menu* menu = FindMenu(handle);
    if (!menu) return FailWith(ERROR_INVALID_MENU_HANDLE, FALSE);
    if (!info) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    const Found found = Locate(menu, position, byPosition != FALSE);
    if (!found.menu) return FailWith(ERROR_MENU_ITEM_NOT_FOUND, FALSE);
    // The changes go into a copy that is stored only when ApplyInfo accepts them, so a refused
    // call leaves the item as it was.
    MenuItem changed = found.menu->items[found.index];
    if (!ApplyInfo(*info, changed)) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    found.menu->items[found.index] = changed;
    return TRUE;
}

QV_EXTERN_C int WINAPI GetMenuItemCount(HMENU handle)
{
    std::lock_guard lock(g_menuMutex);
    Menu* menu = FindMenu(handle);
    if (!menu) return FailWith(ERROR_INVALID_MENU_HANDLE, -1);
    return static_cast<int>(menu->items.size());
}

QV_EXTERN_C UINT WINAPI GetMenuItemID(HMENU handle, int position)
{
    std::lock_guard lock(g_menuMutex);
    Menu* menu = FindMenu(handle);
    if (!menu || position < 0 || static_cast<size_t>(position) >= menu->items.size()) {
        return static_cast<UINT>(-1);
    }
    const MenuItem& item = menu->items[static_cast<size_t>(position)];
    // A popup answers -1 even when it has an id of its own; -1 also stands for a position outside
    // the menu.
    return item.subMenu ? static_cast<UINT>(-1) : item.id;
}

QV_EXTERN_C UINT WINAPI GetMenuState(HMENU handle, UINT position, UINT flags)
{
    std::lock_guard lock(g_menuMutex);
    Menu* menu = FindMenu(handle);
    if (!menu) return static_cast<UINT>(-1);
    const Found found = Locate(menu, position, ByPosition(flags));
    if (!found.menu) return static_cast<UINT>(-1);
    const MenuItem& item = found.menu->items[found.index];
    if (item.subMenu) {
        // A popup answers its item count in the high byte.
        return (static_cast<UINT>(item.subMenu->items.size()) << 8) | MF_POPUP |
               ((item.type | item.state) & 0xFF);
    }
    return item.type | item.state;
}

QV_EXTERN_C int WINAPI GetMenuStringW(HMENU handle, UINT position, LPWSTR buffer, int size, UINT flags)
{
    std::lock_guard lock(g_menuMutex);
    Menu* menu = FindMenu(handle);
    if (!menu) return FailWith(ERROR_INVALID_MENU_HANDLE, 0);
    const Found found = Locate(menu, position, ByPosition(flags));
    if (!found.menu) return FailWith(ERROR_MENU_ITEM_NOT_FOUND, 0);
    // A negative size counts as 0, which makes CopyText return the full length and write nothing.
    return static_cast<int>(CopyText(found.menu->items[found.index].text, buffer,
                                     size > 0 ? static_cast<UINT>(size) : 0));
}

QV_EXTERN_C HMENU WINAPI GetSubMenu(HMENU handle, int position)
{
    std::lock_guard lock(g_menuMutex);
    Menu* menu = FindMenu(handle);
    if (!menu || position < 0 || static_cast<size_t>(position) >= menu->items.size()) return nullptr;
    return HandleOf(menu->items[static_cast<size_t>(position)].subMenu);
}

QV_EXTERN_C BOOL WINAPI EnableMenuItem(HMENU handle, UINT position, UINT flags)
{
    std::lock_guard lock(g_menuMutex);
    Menu* menu = FindMenu(handle);
    if (!menu) return -1;
    const Found found = Locate(menu, position, ByPosition(flags));
    if (!found.menu) return -1;
    MenuItem& item = found.menu->items[found.index];
    // The return value is the earlier state, where 0 means the item was enabled; that is why a
    // missing menu or item answers -1 and not FALSE.
    const UINT previous = item.state & (MF_GRAYED | MF_DISABLED);
    // Only the grey and disabled bits are replaced. MF_ENABLED is zero, so passing it clears both.
    item.state = (item.state & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(previous);
}

QV_EXTERN_C DWORD WINAPI CheckMenuItem(HMENU handle, UINT position, UINT flags)
{
    std::lock_guard lock(g_menuMutex);
    Menu* menu = FindMenu(handle);
    if (!menu) return static_cast<DWORD>(-1);
    const Found found = Locate(menu, position, ByPosition(flags));
    if (!found.menu) return static_cast<DWORD>(-1);
    MenuItem& item = found.menu->items[found.index];
    const DWORD previous = item.state & MF_CHECKED;
    // MF_UNCHECKED is zero, so flags without MF_CHECKED clear the mark. The result is the earlier
    // mark, or -1 when there is no such item.
    item.state = (item.state & ~MF_CHECKED) | (flags & MF_CHECKED);
    return previous;
}

QV_EXTERN_C BOOL WINAPI CheckMenuRadioItem(HMENU handle, UINT first, UINT last, UINT check, UINT flags)
{
    std::lock_guard lock(g_menuMutex);
    Menu* menu = FindMenu(handle);
    if (!menu) return FailWith(ERROR_INVALID_MENU_HANDLE, FALSE);
    const bool byPosition = ByPosition(flags);
    // The range lies in one menu: the one holding the first item.
    const Found start = Locate(menu, first, byPosition);
    if (!start.menu) return FailWith(ERROR_MENU_ITEM_NOT_FOUND, FALSE);
    bool checkedOne = false;
    for (size_t i = 0; i < start.menu->items.size(); ++i) {
        MenuItem& item = start.menu->items[i];
        const UINT key = byPosition ? static_cast<UINT>(i) : item.id;
        // The ends may come in either order, and popups are passed over. For first 10, last 12 and
        // check 11, items 10 and 12 lose their mark and 11 gets it with the radio look.
        if (key < std::min(first, last) || key > std::max(first, last) || item.subMenu) continue;
        if (key == check) {
            item.state |= MF_CHECKED;
            item.type |= MFT_RADIOCHECK;
            checkedOne = true;
        } else {
            item.state &= ~MF_CHECKED;
        }
    }
    // When check lies outside the range the call fails, but the marks inside the range have
    // already been cleared.
    return checkedOne ? TRUE : FailWith(ERROR_MENU_ITEM_NOT_FOUND, FALSE);
}

QV_EXTERN_C HMENU WINAPI LoadMenuIndirectW(const void* menuTemplate)
{
    if (!menuTemplate) return FailWith(ERROR_INVALID_PARAMETER, HMENU{nullptr});
    std::lock_guard lock(g_menuMutex);
    // A template in the program's memory carries no length; it is read to its end mark.
    HMENU menu = MenuFromTemplate(static_cast<const uint8_t*>(menuTemplate),
                                  std::numeric_limits<size_t>::max() / 2);
    return menu ? menu : FailWith(ERROR_INVALID_DATA, HMENU{nullptr});
}

QV_EXTERN_C HMENU WINAPI LoadMenuW(HINSTANCE instance, LPCWSTR name)
{
    const auto* entry = qvplatform::resources::FindEntry(instance, RT_MENU, name,
                                                         GetUserDefaultUILanguage());
    if (!entry) return FailWith(ERROR_RESOURCE_NAME_NOT_FOUND, HMENU{nullptr});
    std::lock_guard lock(g_menuMutex);
    HMENU menu = MenuFromTemplate(entry->data.data(), entry->data.size());
    return menu ? menu : FailWith(ERROR_RESOURCE_DATA_NOT_FOUND, HMENU{nullptr});
}

namespace {

// Set by QvTestAnswerPopupMenu and consumed by the next popup that passes its handle checks; a
// second call before then replaces the answer.
bool g_hasPopupAnswer = false;
UINT g_popupAnswer = 0;

// Enabled command items only can be chosen; anything else dismisses.
bool IsChoosable(HMENU handle, UINT command)
{
    std::lock_guard lock(g_menuMutex);
    Menu* menu = FindMenu(handle);
    // Command 0 is refused because 0 is the result that means nothing was chosen.
    if (!menu || command == 0) return false;
    const Found found = Locate(menu, command, false);
    if (!found.menu) return false;
    const MenuItem& item = found.menu->items[found.index];
    // MFS_GRAYED covers both the MF_GRAYED and the MF_DISABLED bit, so either one makes the item
    // unavailable.
    return !item.subMenu && !(item.type & MFT_SEPARATOR) && !(item.state & MFS_GRAYED);
}

} // namespace

QV_EXTERN_C void QvTestAnswerPopupMenu(UINT command)
{
    std::lock_guard lock(g_menuMutex);
    g_hasPopupAnswer = true;
    g_popupAnswer = command;
}

namespace {

std::vector<QvTestMenuItem> g_lastAnsweredItems;

// Flattens the tree in display order: a popup's items take the place of the popup, which is not
// listed itself. A dead handle counts -1 items, so nothing is added.
void RecordItems(HMENU handle, std::vector<QvTestMenuItem>& items)
{
    const int count = GetMenuItemCount(handle);
    for (int i = 0; i < count; ++i) {
        if (HMENU sub = GetSubMenu(handle, i)) {
            RecordItems(sub, items);
            continue;
        }
        QvTestMenuItem item{};
        item.id = GetMenuItemID(handle, i);
        if (item.id == static_cast<UINT>(-1)) item.id = 0;
        item.state = GetMenuState(handle, static_cast<UINT>(i), MF_BYPOSITION) & (MF_GRAYED | MF_CHECKED);
        GetMenuStringW(handle, static_cast<UINT>(i), item.text, 128, MF_BYPOSITION);
        items.push_back(item);
    }
}

// A popup menu answered by the test: the owner hears the menu open and
// close around the answer; the command chosen, or 0.
UINT PlayPopupAnswer(HMENU handle, UINT flags, HWND owner, UINT answer)
{
    const bool notify = !(flags & TPM_NONOTIFY);
    if (notify) {
        SendMessageW(owner, WM_ENTERMENULOOP, TRUE, 0);
        SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(handle), MAKELPARAM(0, FALSE));
    }
    std::vector<QvTestMenuItem> items;
    // Recorded after WM_INITMENUPOPUP, so the list shows the items as the owner has just prepared
    // them.
    RecordItems(handle, items);
    g_lastAnsweredItems = std::move(items);
    // WM_INITMENUPOPUP may have enabled or disabled the item.
    const bool chosen = IsChoosable(handle, answer);
    if (notify) {
        if (chosen) {
            SendMessageW(owner, WM_MENUSELECT, MAKEWPARAM(answer, GetMenuState(handle, answer, MF_BYCOMMAND) & 0xFFFF),
                         reinterpret_cast<LPARAM>(handle));
        }
        // The menu closes.
        SendMessageW(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        SendMessageW(owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(handle), 0);
        SendMessageW(owner, WM_EXITMENULOOP, TRUE, 0);
    }
    return chosen ? answer : 0;
}

} // namespace

// Returns the full count even when it exceeds capacity or items is null, and empties the list in
// either case, so a caller cannot ask for the size first and fetch the items afterwards.
QV_EXTERN_C UINT QvTestTakeLastPopupMenuItems(QvTestMenuItem* items, UINT capacity)
{
    const UINT count = static_cast<UINT>(g_lastAnsweredItems.size());
    for (UINT i = 0; i < count && i < capacity && items; ++i) items[i] = g_lastAnsweredItems[i];
    g_lastAnsweredItems.clear();
    return count;
}

QV_EXTERN_C BOOL WINAPI TrackPopupMenuEx(HMENU handle, UINT flags, int x, int y, HWND owner, LPTPMPARAMS)
{
    if (!IsMenu(handle)) return FailWith(ERROR_INVALID_MENU_HANDLE, FALSE);
    if (!IsWindow(owner)) return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    UINT answer = 0;
    bool answered = false;
    {
        // The lock covers only taking the answer. It is released before any message goes to the
        // owner, whose handler may make menu calls from another thread and would otherwise wait
        // for ever.
        std::lock_guard lock(g_menuMutex);
        answered = g_hasPopupAnswer;
        g_hasPopupAnswer = false;
        answer = g_popupAnswer;
    }
    // Without an answer the user chooses with the mouse and the keys.
    const UINT chosen = answered ? PlayPopupAnswer(handle, flags, owner, answer)
                                 : qvplatform::TrackPopup(handle, flags, x, y, owner);
    if (!chosen) {
        // A dismissed menu and a failed call both return 0; clearing the last error lets the
        // caller tell them apart.
        SetLastError(ERROR_SUCCESS);
        return 0;
    }
    // With TPM_RETURNCMD the id itself is the result and no WM_COMMAND is posted. Otherwise the
    // command is posted, so the owner handles it after this call has returned.
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
    PostMessageW(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI TrackPopupMenu(HMENU handle, UINT flags, int x, int y, int, HWND owner,
                                       const RECT*)
{
    return TrackPopupMenuEx(handle, flags, x, y, owner, nullptr);
}

namespace {

// A document window inside an MDI client closes with Ctrl+F4 and offers
// the next document window.
HMENU StandardSystemMenu(bool documentWindow)
{
    // Built with the public calls, which lock for themselves; GetSystemMenu already holds the
    // lock, and the recursive mutex allows that.
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, SC_RESTORE, u"&Restore");
    AppendMenuW(menu, MF_STRING, SC_MOVE, u"&Move");
    AppendMenuW(menu, MF_STRING, SC_SIZE, u"&Size");
    AppendMenuW(menu, MF_STRING, SC_MINIMIZE, u"Mi&nimize");
    AppendMenuW(menu, MF_STRING, SC_MAXIMIZE, u"Ma&ximize");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, SC_CLOSE, documentWindow ? u"&Close\tCtrl+F4" : u"&Close\tAlt+F4");
    if (documentWindow) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, SC_NEXTWINDOW, u"Nex&t\tCtrl+F6");
    }
    return menu;
}

} // namespace

namespace qvplatform {

HWND WindowOfSystemMenu(HMENU menu)
{
    std::lock_guard lock(g_menuMutex);
    if (!menu) return nullptr;
    for (const auto& [window, systemMenu] : g_systemMenus)
        if (systemMenu == menu && IsWindow(window)) return window;
    return nullptr;
}

} // namespace qvplatform

QV_EXTERN_C BOOL WINAPI SetMenu(HWND handle, HMENU menu)
{
    qvplatform::Window* window = qvplatform::FindWindowRecord(handle);
    if (!window) return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    // A child's id field is its control id, never a menu.
    if (window->style & WS_CHILD) return FailWith(ERROR_CHILD_WINDOW_MENU, FALSE);
    if (menu && !IsMenu(menu)) return FailWith(ERROR_INVALID_MENU_HANDLE, FALSE);
    // Setting the same menu again skips the frame measurement and the MDI work. The earlier menu
    // is not destroyed, so it stays with the caller.
    const bool changed = window->id != reinterpret_cast<UINT_PTR>(menu);
    window->id = reinterpret_cast<UINT_PTR>(menu);
    // The bar takes its own row of the frame (or gives it back): the client
    // area is measured again, as after any change of the frame.
    if (changed) {
        SetWindowPos(handle, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // A maximised document window's buttons move to the new bar.
        if ((window = qvplatform::PeekWindowRecord(handle)) != nullptr) qvplatform::MdiFrameMenuChanged(window);
    }
    return TRUE;
}

QV_EXTERN_C HMENU WINAPI GetMenu(HWND handle)
{
    qvplatform::Window* window = qvplatform::FindWindowRecord(handle);
    // For a child window the same field holds its control id, which must not be handed out as a
    // menu.
    if (!window || (window->style & WS_CHILD)) return nullptr;
    return reinterpret_cast<HMENU>(window->id);
}

QV_EXTERN_C HMENU WINAPI GetSystemMenu(HWND handle, BOOL revert)
{
    if (!IsWindow(handle)) return FailWith(ERROR_INVALID_WINDOW_HANDLE, HMENU{nullptr});
    std::lock_guard lock(g_menuMutex);
    auto found = g_systemMenus.find(handle);
    // Reverting drops the window's menu and returns null; the next call without revert builds a
    // standard one, so changes made to the old menu are lost.
    if (revert) {
        if (found != g_systemMenus.end()) {
            // A bar that holds the menu as a popup lets go of it first.
            if (Menu* gone = FindMenu(found->second)) {
                // Goes through the live menus and removes the items that point to this one;
                // otherwise they would keep a pointer to a deleted record.
                for (Menu* menu : g_menus)
                    std::erase_if(menu->items, [gone](const MenuItem& item) { return item.subMenu == gone; });
            }
            DestroyMenu(found->second);
            g_systemMenus.erase(found);
        }
        return nullptr;
    }
    // The program may have destroyed the menu through its handle while the entry stayed, so a dead
    // one is replaced by a new menu below.
    if (found != g_systemMenus.end() && IsMenu(found->second)) return found->second;
    const HMENU menu = StandardSystemMenu((GetWindowLongW(handle, GWL_EXSTYLE) & WS_EX_MDICHILD) != 0);
    g_systemMenus[handle] = menu;
    return menu;
}
