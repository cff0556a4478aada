// The clipboard of the process, with its registered formats and the text
// forms that the system derives from one another.
#include "platform/clipboard.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/last_error.h"
#include "platform/core/text.h"
#include "platform/gdi/clipboard_pictures.h"
#include "platform/user/clipboard_bridge.h"

namespace qvplatform {

namespace {

// One format on the clipboard. The entry owns its data: Release frees it when the entry is
// replaced or the clipboard is emptied.
struct Entry {
    UINT format;
    HANDLE data;
    bool derived; // made by the clipboard from another text form
};

// The state that the functions below share, read and written under g_clipboardMutex. openOwner is
// the window given to OpenClipboard, and it becomes owner only through EmptyClipboard. changed is
// set by EmptyClipboard and SetClipboardData and tells CloseClipboard that the desktop has to hear
// of new contents. Names are appended and not removed, so a registered id keeps its meaning while
// the process runs.
struct ClipboardState {
    bool open = false;
    std::thread::id openedBy;
    HWND openOwner = nullptr;
    HWND owner = nullptr;
    bool changed = false;
    std::vector<Entry> entries;
    std::vector<std::u16string> names; // registered names, id 0xC000 + index
};

// Recursive, because the bridge and the release function are called with the lock held and may
// call back into the clipboard on the same thread.
std::recursive_mutex g_clipboardMutex;
// Allocated and not deleted, so it can still be used while static objects are being destroyed at
// exit.
ClipboardState& g_clipboard = *new ClipboardState;
ClipboardBridge* g_bridge = nullptr;
ClipboardHandleRelease g_release = nullptr;
// Armed by QvFailNextClipboardCall for one failure of one kind of call.
UINT g_failNext = QV_CLIPBOARD_FAIL_NONE;

// Takes the test hook when it names this call.
bool FailsNow(UINT call)
{
    // A call of another kind leaves the hook armed: a failure meant for SetClipboardData outlasts
    // the OpenClipboard before it.
    if (g_failNext != call) return false;
    g_failNext = QV_CLIPBOARD_FAIL_NONE;
    return true;
}

constexpr UINT kFirstRegistered = 0xC000;

bool IsMemoryFormat(UINT format)
{
    // These four hold drawing handles, which GlobalFree and GlobalSize must not be given. Any
    // other format is taken to be a global memory block.
    return format != CF_BITMAP && format != CF_PALETTE && format != CF_ENHMETAFILE && format != CF_METAFILEPICT;
}

void Release(const Entry& entry)
{
    if (!entry.data) return;
    if (IsMemoryFormat(entry.format)) GlobalFree(entry.data);
    else if (g_release) g_release(entry.format, entry.data);
}

// The pointer leads into the entries vector, so adding or erasing an entry makes it invalid.
Entry* FindEntry(UINT format)
{
    for (Entry& entry : g_clipboard.entries) {
        if (entry.format == format) return &entry;
    }
    return nullptr;
}

// The clipboard is held by a thread, not by a window: another thread of this process is refused
// just as if it had not opened it.
bool OpenedHere()
{
    return g_clipboard.open && g_clipboard.openedBy == std::this_thread::get_id();
}

// Copies the bytes into a new movable block that the caller owns, or gives null when there is no
// memory for it.
HGLOBAL BlockOf(const void* bytes, size_t size)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block) return nullptr;
    void* data = GlobalLock(block);
    memcpy(data, bytes, size);
    GlobalUnlock(block);
    return block;
}

std::u16string TextOf(HANDLE block, bool wide)
{
    // The length comes from the block, which may be larger than the text or lack a terminator. The
    // whole block is read and then cut at the first null: four wide units "Hi", null and a
    // leftover give "Hi".
    const SIZE_T size = GlobalSize(block);
    const void* data = GlobalLock(block);
    if (!data) return {};
    std::u16string text;
    if (wide) {
        text.assign(static_cast<const char16_t*>(data), size / 2);
    } else {
        text = FromAnsi(std::string_view(static_cast<const char*>(data), size));
    }
    GlobalUnlock(block);
    const size_t end = text.find(u'\0');
    if (end != std::u16string::npos) text.resize(end);
    return text;
}

// The other text form of what is there: Unicode from 8-bit text or the
// reverse, made on the first request and kept with the clipboard.
HANDLE Derive(UINT format)
{
    const bool wantWide = format == CF_UNICODETEXT;
    Entry* source = nullptr;
    for (UINT other : {CF_UNICODETEXT, CF_TEXT, CF_OEMTEXT}) {
        if (other == format) continue;
        // Only text that was put there serves as a source, never a derived form, so nothing is
        // converted twice. The order of the list prefers Unicode, which loses nothing.
        if (Entry* e = FindEntry(other); e && !e->derived && e->data) {
            source = e;
            break;
        }
    }
    if (!source) return nullptr;
    const std::u16string text = TextOf(source->data, source->format == CF_UNICODETEXT);
    HGLOBAL block;
    if (wantWide) {
        // The terminator is counted in: "Hi" takes (2 + 1) * 2 = 6 bytes.
        block = BlockOf(text.c_str(), (text.size() + 1) * 2);
    } else {
        const std::string bytes = ToAnsi(text);
        block = BlockOf(bytes.c_str(), bytes.size() + 1);
    }
    // Kept, so that the next request finds it with FindEntry and gets the same handle. The push
    // may move the entries, and source must not be used after it.
    if (block) g_clipboard.entries.push_back(Entry{format, block, true});
    return block;
}

bool IsTextFormat(UINT format) { return format == CF_TEXT || format == CF_UNICODETEXT || format == CF_OEMTEXT; }

bool HasText()
{
    for (UINT f : {CF_UNICODETEXT, CF_TEXT, CF_OEMTEXT}) {
        if (FindEntry(f)) return true;
    }
    return false;
}

// Leaves owner and changed to the caller, since emptying by this process and replacement by the
// desktop set them differently.
void ClearEntries()
{
    for (const Entry& entry : g_clipboard.entries) Release(entry);
    g_clipboard.entries.clear();
}

} // namespace

// The bridge stays the caller's and is not deleted here. Taking the lock keeps it from changing in
// the middle of an open or a close.
void SetClipboardBridge(ClipboardBridge* bridge)
{
    std::lock_guard lock(g_clipboardMutex);
    g_bridge = bridge;
}

void SetClipboardHandleRelease(ClipboardHandleRelease release)
{
    std::lock_guard lock(g_clipboardMutex);
    g_release = release;
}

} // namespace qvplatform

using namespace qvplatform;

// Opens for the calling thread and first brings in what the desktop holds. The same thread may
// open again, which only replaces openOwner; opens are not counted, so one CloseClipboard ends
// them all.
QV_EXTERN_C BOOL WINAPI OpenClipboard(HWND owner)
{
    std::lock_guard lock(g_clipboardMutex);
    if (FailsNow(QV_CLIPBOARD_FAIL_OPEN)) return FailWith(ERROR_ACCESS_DENIED, FALSE);
    if (g_clipboard.open && !OpenedHere()) return FailWith(ERROR_ACCESS_DENIED, FALSE);
    g_clipboard.open = true;
    g_clipboard.openedBy = std::this_thread::get_id();
    g_clipboard.openOwner = owner;
    std::u16string desktopText;
    std::string desktopImage;
    std::vector<NamedClipboardData> desktopNamed;
    // The three fetches are separate statements so that each is made whatever the others answer,
    // in the order the bridge expects.
    const bool text = g_bridge && g_bridge->Fetch(desktopText);
    const bool image = g_bridge && g_bridge->FetchImage(desktopImage);
    const bool named = g_bridge && g_bridge->FetchNamed(g_clipboard.names, desktopNamed);
    if (text || image || named) {
        // Another program's text, image and named formats replace what this
        // process had put there.
        ClearEntries();
        for (const NamedClipboardData& data : desktopNamed) {
            // Data without bytes makes no entry, and neither does a name that matches none of the
            // registered ones.
            if (data.bytes.empty()) continue;
            for (size_t i = 0; i < g_clipboard.names.size(); ++i) {
                if (!EqualsIgnoreCase(g_clipboard.names[i], data.name)) continue;
                if (HGLOBAL block = BlockOf(data.bytes.data(), data.bytes.size()))
                    g_clipboard.entries.push_back(Entry{static_cast<UINT>(kFirstRegistered + i), block, false});
                break;
            }
        }
        if (text) {
            if (HGLOBAL block = BlockOf(desktopText.c_str(), (desktopText.size() + 1) * 2))
                g_clipboard.entries.push_back(Entry{CF_UNICODETEXT, block, false});
        }
        if (image) {
            if (HGLOBAL block = BlockOf(desktopImage.data(), desktopImage.size()))
                g_clipboard.entries.push_back(Entry{CF_DIB, block, false});
        }
        // No window of this process owns what came from the desktop. changed is not set either, so
        // that closing without an edit does not publish the same data back.
        g_clipboard.owner = nullptr;
    }
    return TRUE;
}

// Closes and, after a change, hands the contents to the bridge in its fixed order: text, HTML,
// named formats, metafile, image. A null pointer tells it that a kind is absent, so that the
// desktop can stop offering the old one.
QV_EXTERN_C BOOL WINAPI CloseClipboard(void)
{
    std::lock_guard lock(g_clipboardMutex);
    if (!OpenedHere()) return FailWith(ERROR_CLIPBOARD_NOT_OPEN, FALSE);
    g_clipboard.open = false;
    if (g_clipboard.changed && g_bridge) {
        g_clipboard.changed = false;
        const Entry* text = FindEntry(CF_UNICODETEXT);
        std::u16string unicode;
        if (text) unicode = TextOf(text->data, true);
        else if (HasText()) unicode = TextOf(FindEntry(CF_TEXT) ? FindEntry(CF_TEXT)->data : FindEntry(CF_OEMTEXT)->data, false);
        // Empty text is still text: it goes as a pointer to an empty string, and null is kept for
        // no text form at all.
        g_bridge->Publish(HasText() ? &unicode : nullptr);
        const Entry* html = nullptr;
        for (size_t i = 0; i < g_clipboard.names.size() && !html; ++i)
            if (EqualsIgnoreCase(g_clipboard.names[i], u"HTML Format"))
                html = FindEntry(static_cast<UINT>(kFirstRegistered + i));
        std::string htmlBytes;
        if (html && html->data) {
            const SIZE_T size = GlobalSize(html->data);
            if (const char* bytes = static_cast<const char*>(GlobalLock(html->data))) {
                // The block may be larger than the HTML, so the copy ends at the first null, or at
                // the block's size when there is none.
                htmlBytes.assign(bytes, strnlen(bytes, size));
                GlobalUnlock(html->data);
            }
        }
        g_bridge->PublishHtml(html && html->data ? &htmlBytes : nullptr);
        std::vector<NamedClipboardData> named;
        for (const Entry& entry : g_clipboard.entries) {
            // Passes over the predefined formats, ids that no name stands behind, empty entries,
            // and the HTML entry already published. Comparing addresses works because the entries
            // do not change during this loop.
            if (entry.format < kFirstRegistered || entry.format - kFirstRegistered >= g_clipboard.names.size() ||
                !entry.data || &entry == html)
                continue;
            const SIZE_T size = GlobalSize(entry.data);
            const char* bytes = static_cast<const char*>(GlobalLock(entry.data));
            if (!bytes) continue;
            named.push_back(NamedClipboardData{g_clipboard.names[entry.format - kFirstRegistered],
                                               std::string(bytes, size)});
            GlobalUnlock(entry.data);
        }
        g_bridge->PublishNamed(named);
        const Entry* emf = FindEntry(CF_ENHMETAFILE);
        std::string emfBytes;
        if (emf && emf->data) gdi::ClipboardPictureBytes(CF_ENHMETAFILE, emf->data, emfBytes);
        g_bridge->PublishMetafile(!emfBytes.empty() ? &emfBytes : nullptr);
        const Entry* dib = FindEntry(CF_DIB);
        std::string dibBytes;
        if (dib && dib->data) {
            const SIZE_T size = GlobalSize(dib->data);
            if (const char* bytes = static_cast<const char*>(GlobalLock(dib->data))) {
                dibBytes.assign(bytes, size);
                GlobalUnlock(dib->data);
            }
        } else if (const Entry* bitmap = FindEntry(CF_BITMAP); bitmap && bitmap->data) {
            // A bitmap is offered to the desktop as the DIB it makes.
            gdi::ClipboardPictureBytes(CF_BITMAP, bitmap->data, dibBytes);
        }
        g_bridge->PublishImage(!dibBytes.empty() ? &dibBytes : nullptr);
    }
    // Also reached without a bridge: the mark is dropped, and a bridge installed later is not told
    // of an old change.
    g_clipboard.changed = false;
    return TRUE;
}

// Frees the contents and makes the window that opened the clipboard its owner, which is null if it
// was opened with none.
QV_EXTERN_C BOOL WINAPI EmptyClipboard(void)
{
    std::lock_guard lock(g_clipboardMutex);
    if (!OpenedHere()) return FailWith(ERROR_CLIPBOARD_NOT_OPEN, FALSE);
    ClearEntries();
    g_clipboard.owner = g_clipboard.openOwner;
    g_clipboard.changed = true;
    return TRUE;
}

// On success the block belongs to the clipboard and the caller must not free it; on failure it
// stays the caller's.
QV_EXTERN_C HANDLE WINAPI SetClipboardData(UINT format, HANDLE data)
{
    std::lock_guard lock(g_clipboardMutex);
    if (!OpenedHere()) return FailWith(ERROR_CLIPBOARD_NOT_OPEN, HANDLE{nullptr});
    // Rendering on request needs the owner's window procedure, which the
    // clipboard does not call.
    if (!data || format == 0) return FailWith(ERROR_INVALID_PARAMETER, HANDLE{nullptr});
    if (FailsNow(QV_CLIPBOARD_FAIL_SET)) return FailWith(ERROR_NOT_ENOUGH_MEMORY, HANDLE{nullptr});
    if (IsMemoryFormat(format)) {
        // GlobalSize gives 0 both for an empty block and for a bad handle. Clearing the last error
        // first keeps an older ERROR_INVALID_HANDLE from condemning an empty block.
        SetLastError(ERROR_SUCCESS);
        if (GlobalSize(data) == 0 && GetLastError() == ERROR_INVALID_HANDLE) return HANDLE{nullptr};
    }
    // A new text form replaces the forms derived from the old one.
    if (IsTextFormat(format)) {
        // With CF_UNICODETEXT set and CF_TEXT derived from it, setting new Unicode text frees the
        // CF_TEXT block here, and the next request makes it afresh from the new text.
        std::erase_if(g_clipboard.entries, [](const Entry& e) {
            if (e.derived) Release(e);
            return e.derived;
        });
    }
    if (Entry* existing = FindEntry(format)) {
        // Setting the same handle again must not free the block that is about to be kept.
        if (existing->data != data) Release(*existing);
        existing->data = data;
        existing->derived = false;
    } else {
        g_clipboard.entries.push_back(Entry{format, data, false});
    }
    g_clipboard.changed = true;
    return data;
}

// The handle returned stays the clipboard's: the caller may read it but not free it, and it ends
// with the next replacement or emptying.
QV_EXTERN_C HANDLE WINAPI GetClipboardData(UINT format)
{
    std::lock_guard lock(g_clipboardMutex);
    if (!OpenedHere()) return FailWith(ERROR_CLIPBOARD_NOT_OPEN, HANDLE{nullptr});
    if (const Entry* entry = FindEntry(format)) return entry->data;
    if (IsTextFormat(format)) {
        if (HANDLE derived = Derive(format)) return derived;
    }
    // Null with no error means that the format has nothing to give, as against the clipboard not
    // being open.
    SetLastError(ERROR_SUCCESS);
    return nullptr;
}

QV_EXTERN_C BOOL WINAPI IsClipboardFormatAvailable(UINT format)
{
    std::lock_guard lock(g_clipboardMutex);
    if (FindEntry(format)) return TRUE;
    // A text form counts as available before it has been derived; no block is made to answer this.
    return IsTextFormat(format) && HasText();
}

// Rebuilds the list on each call and finds the given format in it. With Unicode text and then a
// DIB set, the walk from 0 gives CF_UNICODETEXT, CF_DIB, CF_TEXT, CF_OEMTEXT, then 0.
QV_EXTERN_C UINT WINAPI EnumClipboardFormats(UINT format)
{
    std::lock_guard lock(g_clipboardMutex);
    if (!OpenedHere()) return FailWith(ERROR_CLIPBOARD_NOT_OPEN, UINT{0});
    // The formats put there, in their order, then the text forms the
    // clipboard can derive.
    std::vector<UINT> all;
    for (const Entry& entry : g_clipboard.entries) {
        // Derived entries are left to the second loop, so the order stays the same when
        // GetClipboardData derives one during a walk.
        if (!entry.derived) all.push_back(entry.format);
    }
    if (HasText()) {
        for (UINT f : {CF_UNICODETEXT, CF_TEXT, CF_OEMTEXT}) {
            if (std::find(all.begin(), all.end(), f) == all.end()) all.push_back(f);
        }
    }
    SetLastError(ERROR_SUCCESS);
    if (format == 0) return all.empty() ? 0 : all.front();
    // The last format and an unknown one both fall through to 0, with the last error already
    // cleared to mark a plain end.
    for (size_t i = 0; i + 1 < all.size(); ++i) {
        if (all[i] == format) return all[i + 1];
    }
    return 0;
}

// Counts what EnumClipboardFormats lists: Unicode text alone gives 1 plus two derivable forms, 3,
// whether or not these have been made.
QV_EXTERN_C int WINAPI CountClipboardFormats(void)
{
    std::lock_guard lock(g_clipboardMutex);
    int count = 0;
    for (const Entry& entry : g_clipboard.entries) {
        if (!entry.derived) ++count;
    }
    if (HasText()) {
        for (UINT f : {CF_UNICODETEXT, CF_TEXT, CF_OEMTEXT}) {
            const Entry* e = FindEntry(f);
            if (!e || e->derived) ++count;
        }
    }
    return count;
}

QV_EXTERN_C HWND WINAPI GetClipboardOwner(void)
{
    std::lock_guard lock(g_clipboardMutex);
    return g_clipboard.owner;
}

QV_EXTERN_C void WINAPI QvFailNextClipboardCall(UINT call)
{
    std::lock_guard lock(g_clipboardMutex);
    g_failNext = call;
}

// The same name, whatever its case, gets the same id, so separate parts of a program can meet on a
// format by name.
QV_EXTERN_C UINT WINAPI RegisterClipboardFormatW(LPCWSTR name)
{
    if (!name || !*name) return FailWith(ERROR_INVALID_PARAMETER, UINT{0});
    std::lock_guard lock(g_clipboardMutex);
    const WStringView wanted = WideView(name);
    for (size_t i = 0; i < g_clipboard.names.size(); ++i) {
        if (EqualsIgnoreCase(g_clipboard.names[i], wanted)) return kFirstRegistered + static_cast<UINT>(i);
    }
    // Keeps ids within 16 bits: the last one handed out is 0xC000 + 0x3FFE = 0xFFFE.
    if (g_clipboard.names.size() >= 0x3FFF) return FailWith(ERROR_NOT_ENOUGH_MEMORY, UINT{0});
    g_clipboard.names.emplace_back(wanted);
    return kFirstRegistered + static_cast<UINT>(g_clipboard.names.size() - 1);
}

QV_EXTERN_C int WINAPI GetClipboardFormatNameW(UINT format, LPWSTR buffer, int size)
{
    std::lock_guard lock(g_clipboardMutex);
    if (format < kFirstRegistered || format - kFirstRegistered >= g_clipboard.names.size() || !buffer || size <= 0) {
        return FailWith(ERROR_INVALID_PARAMETER, 0);
    }
    const std::u16string& name = g_clipboard.names[format - kFirstRegistered];
    // One place is kept for the terminator, and the count returned leaves it out: "HTML Format" in
    // a buffer of 5 gives "HTML" and 4.
    const size_t n = std::min<size_t>(name.size(), static_cast<size_t>(size) - 1);
    name.copy(buffer, n);
    buffer[n] = 0;
    return static_cast<int>(n);
}
