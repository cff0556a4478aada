// Windows: creation and destruction with their message sequences, the
// window tree, window values and subclassing, text and properties.
#include "platform/user/window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/core/last_error.h"
#include "platform/host/host_driver.h"
#include "platform/user/caret.h"
#include "platform/user/hook.h"
#include "platform/user/input.h"
#include "platform/user/instances.h"
#include "platform/user/mdi.h"
#include "platform/user/message_queue.h"
#include "platform/user/position.h"
#include "platform/user/system_values.h"
#include "platform/user/timer.h"

using qvplatform::FailWith;
using qvplatform::FindWindowRecord;
using qvplatform::Window;
using qvplatform::WindowLock;
using qvplatform::WString;

namespace {

// Set by SetProcessDefaultLayout and read when a window is created under the desktop; windows that
// already exist keep their own style.
DWORD g_processLayout = 0;
// Counts the overlapped windows placed by default, to step each one away from the last.
int g_cascadeIndex = 0;

bool IsChildStyle(DWORD style) { return (style & WS_CHILD) != 0; }

// Overlapped windows always have a caption and clip their siblings.
DWORD NormaliseStyle(DWORD style)
{
    if (!(style & (WS_CHILD | WS_POPUP))) style |= WS_CLIPSIBLINGS | WS_CAPTION;
    return style;
}

// Derives the extended style bits that follow from other styles and from the surroundings. A
// window inside another takes its layout from that parent alone; the process layout counts only
// directly under the desktop.
DWORD NormaliseExStyle(DWORD style, DWORD exStyle, const Window* parent)
{
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so the comparison holds only for a dialog
    // frame without a border, not for a full caption.
    if ((style & WS_THICKFRAME) || (style & WS_CAPTION) == WS_DLGFRAME ||
        (exStyle & WS_EX_DLGMODALFRAME)) {
        exStyle |= WS_EX_WINDOWEDGE;
    }
    if (parent && parent != qvplatform::Desktop()) {
        if ((parent->exStyle & WS_EX_LAYOUTRTL) && !(parent->exStyle & WS_EX_NOINHERITLAYOUT)) {
            exStyle |= WS_EX_LAYOUTRTL;
        }
    } else if (g_processLayout & LAYOUT_RTL) {
        exStyle |= WS_EX_LAYOUTRTL;
    }
    return exStyle;
}

// CW_USEDEFAULT: overlapped windows cascade from the top-left corner of the
// work area with three quarters of the screen; other windows get 0.
void ResolveDefaults(DWORD style, int& x, int& y, int& cx, int& cy)
{
    const bool overlapped = !(style & (WS_CHILD | WS_POPUP));
    const RECT work = qvplatform::WorkArea();
    // A default x decides y as well, whatever y was passed.
    if (x == CW_USEDEFAULT) {
        if (overlapped) {
            const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
            // The cascade starts over after eight windows: with a step of 30 the third window is
            // placed 60 from the corner, and the ninth is back at the corner.
            const int n = g_cascadeIndex++ % 8;
            x = work.left + n * step;
            y = work.top + n * step;
        } else {
            x = 0;
            y = 0;
        }
    }
    // A default width decides the height too. The size comes from the work area: 1000 by 800 gives
    // a window of 750 by 600.
    if (cx == CW_USEDEFAULT) {
        if (overlapped) {
            cx = (work.right - work.left) * 3 / 4;
            cy = (work.bottom - work.top) * 3 / 4;
        } else {
            cx = 0;
            cy = 0;
        }
    }
    // CW_USEDEFAULT is a negative number, so a default height beside a given width ends up as 0
    // here.
    if (cx < 0) cx = 0;
    if (cy < 0) cy = 0;
}

// Tells each ancestor in turn about the creation or destruction of a child. The walk ends at the
// first window that is not a child or has WS_EX_NOPARENTNOTIFY, and it never sends to the desktop.
void NotifyParents(Window* window, UINT event)
{
    // Any handler on the way may destroy windows: the walk goes by handles.
    const HWND handle = window->handle;
    // The low word is the event and the high word the child's id. Both stay those of the first
    // window all the way up, as does the handle in lParam.
    const WPARAM wParam = MAKEWPARAM(event, static_cast<WORD>(window->id));
    HWND current = handle;
    for (;;) {
        Window* child = qvplatform::PeekWindowRecord(current);
        if (!child || !IsChildStyle(child->style) || (child->exStyle & WS_EX_NOPARENTNOTIFY)) break;
        Window* parent = child->parent;
        if (!parent || parent == qvplatform::Desktop() || parent->dead) break;
        current = parent->handle;
        qvplatform::SendToWindow(parent, WM_PARENTNOTIFY, wParam, reinterpret_cast<LPARAM>(handle));
    }
}

// Ends a record that exists but whose creation failed or that is destroyed.
void FinishWindow(Window* window)
{
    // Balances the count that CreateWindowRecord raised when it gave the window its class.
    if (window->windowClass) --window->windowClass->windows;
    qvplatform::KillWindowTimers(window->handle);
    qvplatform::PurgeWindowMessages(window->handle);
    qvplatform::DropCaretOf(window->handle);
    if (qvplatform::IsTopLevel(window) && !window->messageOnly) {
        qvplatform::HostWindowChanged(window->handle, QV_HOST_WINDOW_DESTROYED);
    }
    // Owned windows outlive nothing: their owner link goes.
    for (Window* other : qvplatform::AllWindows()) {
        // Cleared before the record is retired, so that no remaining window points to an owner
        // that is gone.
        if (other->owner == window) other->owner = nullptr;
    }
    qvplatform::UnlinkChild(window);
    qvplatform::RetireWindowRecord(window);
}

// WM_DESTROY goes to the window before its children; WM_NCDESTROY to the
// children before the window.
void DestroyTree(Window* window)
{
    // The record is used again after each message, so the lock is held until the whole subtree is
    // finished.
    WindowLock lock(window);
    // From here a DestroyWindow call by a handler returns at once, and CreateWindowRecord refuses
    // new children for this window.
    window->destroying = true;
    qvplatform::SendToWindow(window, WM_DESTROY, 0, 0);
    // The list is taken after WM_DESTROY, so children that its handler destroyed are not in it.
    // Handles are kept because destroying one child may also destroy another, which the lookup
    // then shows.
    std::vector<HWND> children;
    for (Window* child : window->children) children.push_back(child->handle);
    for (HWND handle : children) {
        Window* child = qvplatform::PeekWindowRecord(handle);
        if (child && !child->destroying) DestroyTree(child);
    }
    qvplatform::SendToWindow(window, WM_NCDESTROY, 0, 0);
    FinishWindow(window);
}

// The whole value must fit: with 8 extra bytes a value of 4 bytes may start at 0 to 4, and one of
// 8 bytes only at 0. A negative index is refused before the cast could turn it into a huge one.
bool ValidIndex(const Window* w, int index, size_t size)
{
    return index >= 0 && static_cast<size_t>(index) + size <= w->extra.size();
}

// Changes either style word between its two messages and returns the former value, or 0 when the
// window died during WM_STYLECHANGING. The handler of that message gets a pointer to change, so
// what is stored is styleNew as the handler left it.
LONG_PTR SetStyle(Window* w, int index, DWORD value)
{
    WindowLock lock(w);
    STYLESTRUCT change{index == GWL_STYLE ? w->style : w->exStyle, value};
    qvplatform::SendToWindow(w, WM_STYLECHANGING, static_cast<WPARAM>(index),
                             reinterpret_cast<LPARAM>(&change));
    if (w->dead) return 0;
    // Read again after the message, because its handler may itself have set the style.
    const DWORD old = index == GWL_STYLE ? w->style : w->exStyle;
    if (index == GWL_STYLE) {
        w->style = change.styleNew;
    } else {
        w->exStyle = change.styleNew;
    }
    qvplatform::SendToWindow(w, WM_STYLECHANGED, static_cast<WPARAM>(index),
                             reinterpret_cast<LPARAM>(&change));
    return static_cast<LONG_PTR>(old);
}

// Compares class records, not names. A null name matches any window, and a name without a class
// matches none.
bool ClassMatches(const Window* w, LPCWSTR className)
{
    if (!className) return true;
    qvplatform::WindowClass* c = qvplatform::FindClass(className);
    return c && w->windowClass == c;
}

// Compares with the text kept in the record, so a search sends no message to the windows it
// passes.
bool TextMatches(const Window* w, LPCWSTR text)
{
    return !text || w->text == qvplatform::WideView(text);
}

// Properties are keyed by atom or by string, and the two kinds never match each other. The result
// points into the window's list, so it must not be used after a property is added or removed.
qvplatform::WindowProperty* FindProperty(Window* w, LPCWSTR name)
{
    for (auto& p : w->properties) {
        if (IS_INTRESOURCE(name)) {
            if (p.atom && p.atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name))) return &p;
        } else if (!p.atom && qvplatform::EqualsIgnoreCase(p.name, qvplatform::WideView(name))) {
            return &p;
        }
    }
    return nullptr;
}

} // namespace

// Creates a window in a fixed order: parent and class are checked, the record is filled and
// linked, then come the CBT hook, the creation messages, the notices to parents and host, and last
// the showing. A handler may destroy the window at nearly every step, which is why dead is tested
// again and again while the lock keeps the record usable.
HWND qvplatform::CreateWindowRecord(DWORD exStyle, LPCWSTR className, LPCWSTR windowName,
                                    DWORD style, int x, int y, int width, int height,
                                    HWND parentHandle, HMENU menu, HINSTANCE instance,
                                    LPVOID param)
{
    Window* parent = Desktop();
    Window* owner = nullptr;
    bool messageOnly = false;
    // A message-only window still hangs under the desktop. Only the flag sets it apart, and
    // EnumWindows and FindWindowExW test it.
    if (parentHandle == HWND_MESSAGE) {
        messageOnly = true;
    } else if (parentHandle) {
        Window* given = FindWindowRecord(parentHandle);
        if (!given) return nullptr;
        // The same argument means two things: the parent of a child window, but for other windows
        // a hint at the owner. A popup created with a button as its parent is owned by the
        // top-level window around that button.
        if (IsChildStyle(style)) {
            parent = given;
        } else {
            owner = given;
            while (owner->parent != Desktop()) owner = owner->parent;
        }
    } else if (IsChildStyle(style)) {
        return FailWith(ERROR_TLW_WITH_WSCHILD, HWND{nullptr});
    }
    // DestroyTree goes through a list of children taken once, so a child added after that would be
    // missed.
    if (parent->destroying && parent != Desktop()) {
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, HWND{nullptr});
    }
    WindowClass* windowClass = FindClass(className);
    // Checked before a record exists, so this failure leaves nothing to undo.
    if (!windowClass) return FailWith(ERROR_CANNOT_FIND_WND_CLASS, HWND{nullptr});

    style = NormaliseStyle(style);
    exStyle = NormaliseExStyle(style, exStyle, parent);
    ResolveDefaults(style, x, y, width, height);
    OpenInstanceChannel();

    Window* w = NewWindowRecord();
    if (!w) return FailWith(ERROR_NOT_ENOUGH_MEMORY, HWND{nullptr});
    WindowLock lock(w);
    w->windowClass = windowClass;
    // From here a failed creation must go through FinishWindow, directly or by DestroyWindow, or
    // the class would keep counting this window.
    ++windowClass->windows;
    w->procedure = windowClass->procedure;
    // Visibility and the minimised or maximised state come by ShowWindow
    // after creation, with their own messages.
    w->style = style & ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
    w->exStyle = exStyle;
    w->instance = instance;
    w->id = reinterpret_cast<UINT_PTR>(menu);
    w->owner = owner;
    w->messageOnly = messageOnly;
    // These zeroed bytes are what the window long and word functions read and write at indexes
    // from 0 up.
    w->extra.assign(static_cast<size_t>(windowClass->windowExtra), 0);
    w->rect = RECT{x, y, x + width, y + height};
    // Linked before the first message, so handlers can already reach the window through the tree.
    LinkChild(parent, w, !IsChildStyle(style));

    CREATESTRUCTW cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parentHandle == HWND_MESSAGE ? nullptr : parentHandle;
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    // Handlers see the requested style, including the visible, maximised and minimised bits that
    // the record does not have yet.
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;

    // A CBT hook sees the window before any of its messages and may move it
    // or refuse it.
    if (HasHooks(WH_CBT)) {
        CBT_CREATEWNDW cbt{&cs, IsChildStyle(style) ? HWND_BOTTOM : HWND_TOP};
        if (CallHooks(WH_CBT, HCBT_CREATEWND, reinterpret_cast<WPARAM>(w->handle),
                      reinterpret_cast<LPARAM>(&cbt)) != 0 ||
            w->dead) {
            // The window has not received a message yet, so its record ends without WM_DESTROY or
            // WM_NCDESTROY.
            if (!w->dead) FinishWindow(w);
            return FailWith(ERROR_CANCELLED, HWND{nullptr});
        }
        // The hook got a pointer to cs and may have changed position and size, so the rectangle is
        // built anew, with negative sizes as 0. The same cs then goes out with WM_NCCREATE and
        // WM_CREATE.
        w->rect = RECT{cs.x, cs.y, cs.x + std::max(0, cs.cx), cs.y + std::max(0, cs.cy)};
    }

    if (!IsChildStyle(style)) {
        MINMAXINFO mmi{};
        const RECT screen = ScreenRect();
        mmi.ptMaxSize = POINT{screen.right, screen.bottom};
        mmi.ptMaxTrackSize = mmi.ptMaxSize;
        mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
        // This reaches a top-level window before WM_NCCREATE, so a procedure that sets up its data
        // in WM_NCCREATE must handle this message without it.
        SendToWindow(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        if (w->dead) return FailWith(ERROR_CANCELLED, HWND{nullptr});
    }
    // A result of 0 refuses the window. It then gets WM_NCDESTROY but no WM_DESTROY, as it never
    // saw WM_CREATE.
    if (!SendToWindow(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) || w->dead) {
        if (!w->dead) {
            SendToWindow(w, WM_NCDESTROY, 0, 0);
            if (!w->dead) FinishWindow(w);
        }
        return FailWith(ERROR_CANCELLED, HWND{nullptr});
    }
    w->created = true;
    UpdateInsets(w, false, nullptr, w->rect);
    if (w->dead) return nullptr;
    // Only -1 refuses here; 0 means success, the reverse of WM_NCCREATE. The window is now far
    // enough along to take the full path of DestroyWindow, with both destruction messages.
    if (SendToWindow(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1 || w->dead) {
        if (!w->dead) DestroyWindow(w->handle);
        return FailWith(ERROR_CANCELLED, HWND{nullptr});
    }
    SendSizeAndMove(w);
    if (w->dead) return nullptr;
    // Parents hear of the child only once WM_CREATE has succeeded, so they are never told of a
    // window that was refused.
    NotifyParents(w, WM_CREATE);
    if (IsTopLevel(w) && !w->messageOnly) HostWindowChanged(w->handle, QV_HOST_WINDOW_CREATED);

    if (w->dead) return nullptr;
    // Tests the requested style, since the record's own bits were masked off above. If both states
    // are asked for, maximised wins.
    if (style & WS_MAXIMIZE) {
        ShowWindowRecord(w, (style & WS_VISIBLE) ? SW_SHOWMAXIMIZED : SW_MAXIMIZE);
    } else if (style & WS_MINIMIZE) {
        ShowWindowRecord(w, (style & WS_VISIBLE) ? SW_SHOWMINIMIZED : SW_MINIMIZE);
    } else if (style & WS_VISIBLE) {
        ShowWindowRecord(w, SW_SHOW);
    }
    return w->dead ? nullptr : w->handle;
}

QV_EXTERN_C HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName,
                                        DWORD style, int x, int y, int width, int height,
                                        HWND parent, HMENU menu, HINSTANCE instance,
                                        LPVOID param)
{
    // Only a parent that really is an MDI client diverts the call; with any other parent the
    // window is created in the ordinary way and keeps the style bit.
    if (exStyle & WS_EX_MDICHILD) {
        Window* client = qvplatform::PeekWindowRecord(parent);
        if (client && qvplatform::IsMdiClient(client)) {
            return qvplatform::CreateMdiChild(client, exStyle, className, windowName, style, x, y,
                                              width, height, instance,
                                              reinterpret_cast<LPARAM>(param));
        }
    }
    return qvplatform::CreateWindowRecord(exStyle, className, windowName, style, x, y, width,
                                          height, parent, menu, instance, param);
}

// Destroys a window after the hook has agreed: owned windows go first, then parents are told, the
// window is hidden, and DestroyTree sends the final messages. Each of these steps can run handlers
// that destroy the window themselves; finding it dead then counts as success.
QV_EXTERN_C BOOL WINAPI DestroyWindow(HWND handle)
{
    Window* w = FindWindowRecord(handle);
    if (!w) return FALSE;
    if (w == qvplatform::Desktop()) return FailWith(ERROR_ACCESS_DENIED, FALSE);
    // A handler that calls this again for its own window gets TRUE, and the sequence is not
    // started twice.
    if (w->destroying) return TRUE;
    WindowLock lock(w);
    // Any result but 0 from the hook keeps the window, with nothing changed yet.
    if (qvplatform::HasHooks(WH_CBT) &&
        qvplatform::CallHooks(WH_CBT, HCBT_DESTROYWND, reinterpret_cast<WPARAM>(handle), 0) != 0) {
        return FALSE;
    }
    if (w->dead || w->destroying) return TRUE;
    if (qvplatform::IsMdiClient(w->parent)) qvplatform::MdiChildDestroying(w->parent, w);
    if (w->dead) return TRUE;
    // Set before the owned windows go, so that a handler of theirs calling DestroyWindow on this
    // one returns at once.
    w->destroying = true;

    // Owned windows go first. Destroying one may destroy others, so the
    // list is of handles, each looked up again.
    std::vector<HWND> owned;
    for (Window* other : qvplatform::AllWindows()) {
        if (other->owner == w) owned.push_back(other->handle);
    }
    for (HWND h : owned) {
        Window* other = qvplatform::PeekWindowRecord(h);
        // The owner is compared again, because a handler may meanwhile have given the window
        // another owner and so spared it.
        if (other && other->owner == w && !other->destroying) DestroyWindow(h);
    }
    if (w->dead) return TRUE;
    // Must come while the window is still linked, because the walk climbs its parent links.
    // Parents therefore hear of the destruction before the window gets WM_DESTROY.
    NotifyParents(w, WM_DESTROY);
    if (w->dead) return TRUE;
    // Hidden while the window and its children are still whole, ahead of WM_DESTROY.
    if (w->style & WS_VISIBLE) {
        qvplatform::SetWindowPosRecord(w, nullptr, 0, 0, 0, 0,
                                       SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER |
                                           SWP_NOACTIVATE);
    }
    qvplatform::LeaveWindow(w, true);
    if (w->dead) return TRUE;
    DestroyTree(w);
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI IsWindow(HWND handle)
{
    return qvplatform::PeekWindowRecord(handle) != nullptr;
}

// The window and every ancestor below the desktop must have WS_VISIBLE, so a shown button in a
// hidden dialog is not visible. A chain that does not lead to the desktop gives FALSE.
QV_EXTERN_C BOOL WINAPI IsWindowVisible(HWND handle)
{
    for (Window* w = qvplatform::PeekWindowRecord(handle); w; w = w->parent) {
        if (!(w->style & WS_VISIBLE)) return FALSE;
        if (w->parent == qvplatform::Desktop()) return TRUE;
    }
    return FALSE;
}

QV_EXTERN_C BOOL WINAPI IsWindowEnabled(HWND handle)
{
    Window* w = FindWindowRecord(handle);
    return w && !(w->style & WS_DISABLED);
}

QV_EXTERN_C BOOL WINAPI EnableWindow(HWND handle, BOOL enable)
{
    Window* w = FindWindowRecord(handle);
    if (!w) return FALSE;
    const BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
    // The result is the former state, not success: enabling a disabled window returns TRUE,
    // enabling an enabled one FALSE. Without a change no WM_ENABLE is sent.
    if (enable ? !wasDisabled : wasDisabled) return wasDisabled;
    WindowLock lock(w);
    if (enable) {
        w->style &= ~static_cast<DWORD>(WS_DISABLED);
    } else {
        w->style |= WS_DISABLED;
        // A disabled window takes no input: focus and capture leave it.
        Window* focus = qvplatform::FocusRecord();
        // Focus is also taken from a window inside the disabled one, while capture is released
        // only if the window itself holds it.
        if (focus && (focus == w || qvplatform::IsDescendant(w, focus))) SetFocus(nullptr);
        if (qvplatform::CaptureRecord() == w) ReleaseCapture();
    }
    qvplatform::SendToWindow(w, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

QV_EXTERN_C BOOL WINAPI IsIconic(HWND handle)
{
    Window* w = qvplatform::PeekWindowRecord(handle);
    return w && (w->style & WS_MINIMIZE);
}

QV_EXTERN_C BOOL WINAPI IsZoomed(HWND handle)
{
    Window* w = qvplatform::PeekWindowRecord(handle);
    return w && (w->style & WS_MAXIMIZE);
}

// Climbs only through windows with WS_CHILD, so the search ends at a popup or top-level window. A
// window is not its own child.
QV_EXTERN_C BOOL WINAPI IsChild(HWND parentHandle, HWND handle)
{
    Window* parent = qvplatform::PeekWindowRecord(parentHandle);
    Window* w = qvplatform::PeekWindowRecord(handle);
    if (!parent || !w) return FALSE;
    for (Window* p = w; p && IsChildStyle(p->style); p = p->parent) {
        if (p->parent == parent) return TRUE;
    }
    return FALSE;
}

QV_EXTERN_C DWORD WINAPI GetWindowThreadProcessId(HWND handle, LPDWORD processId)
{
    if (qvplatform::IsForeignHandle(handle)) {
        // Another instance's window: its process, while the handle is live
        // there, is named by the handle itself.
        if (processId) *processId = qvplatform::ProcessIdOfHandle(handle);
        return qvplatform::ProcessIdOfHandle(handle);
    }
    if (!FindWindowRecord(handle)) return 0;
    if (processId) *processId = GetCurrentProcessId();
    // Records keep no thread, so for any window of this process the calling thread is reported.
    return GetCurrentThreadId();
}

// Indexes from 0 up are byte offsets into the extra bytes, negative ones name fixed values. The
// bytes are copied out because an offset need not be aligned for the type.
QV_EXTERN_C LONG_PTR WINAPI GetWindowLongPtrW(HWND handle, int index)
{
    Window* w = FindWindowRecord(handle);
    if (!w) return 0;
    if (index >= 0) {
        if (!ValidIndex(w, index, sizeof(LONG_PTR))) return FailWith(ERROR_INVALID_INDEX, LONG_PTR{0});
        LONG_PTR value = 0;
        std::memcpy(&value, w->extra.data() + index, sizeof value);
        return value;
    }
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->procedure);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    // An owner comes first; without one, a child window gives its parent and any other window
    // null.
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(w->owner ? w->owner->handle
                                                   : (IsChildStyle(w->style) ? w->parent->handle
                                                                             : nullptr));
    case GWLP_ID: return static_cast<LONG_PTR>(w->id);
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    default: return FailWith(ERROR_INVALID_INDEX, LONG_PTR{0});
    }
}

// Returns the former value. That can itself be 0, so a result of 0 alone does not show failure.
QV_EXTERN_C LONG_PTR WINAPI SetWindowLongPtrW(HWND handle, int index, LONG_PTR value)
{
    Window* w = FindWindowRecord(handle);
    if (!w) return 0;
    if (index >= 0) {
        if (!ValidIndex(w, index, sizeof(LONG_PTR))) return FailWith(ERROR_INVALID_INDEX, LONG_PTR{0});
        LONG_PTR old = 0;
        std::memcpy(&old, w->extra.data() + index, sizeof old);
        std::memcpy(w->extra.data() + index, &value, sizeof value);
        return old;
    }
    LONG_PTR old = 0;
    switch (index) {
    // The procedure returned here is the one a subclass hands to CallWindowProcW for messages it
    // does not treat itself.
    case GWLP_WNDPROC:
        if (!value) return FailWith(ERROR_INVALID_PARAMETER, LONG_PTR{0});
        old = reinterpret_cast<LONG_PTR>(w->procedure);
        w->procedure = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWLP_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
    // Despite the name of the index this sets the owner and leaves the tree alone, so child
    // windows are refused. A value of 0 removes the owner.
    case GWLP_HWNDPARENT: {
        old = reinterpret_cast<LONG_PTR>(w->owner ? w->owner->handle : nullptr);
        if (IsChildStyle(w->style)) return FailWith(ERROR_INVALID_PARAMETER, LONG_PTR{0});
        Window* owner = value ? FindWindowRecord(reinterpret_cast<HWND>(value)) : nullptr;
        if (value && !owner) return 0;
        w->owner = owner;
        return old;
    }
    case GWLP_ID:
        old = static_cast<LONG_PTR>(w->id);
        w->id = static_cast<UINT_PTR>(value);
        return old;
    // Unlike the plain stores around them, the styles send messages, so handlers run and may alter
    // the value or destroy the window.
    case GWL_STYLE:
    case GWL_EXSTYLE: return SetStyle(w, index, static_cast<DWORD>(value));
    case GWLP_USERDATA:
        old = w->userData;
        w->userData = value;
        return old;
    default: return FailWith(ERROR_INVALID_INDEX, LONG_PTR{0});
    }
}

QV_EXTERN_C LONG WINAPI GetWindowLongW(HWND handle, int index)
{
    // Handled here and not passed on, because the wider version needs room for a LONG_PTR: with 4
    // extra bytes index 0 is valid here but not there on a 64-bit build.
    if (index >= 0) {
        Window* w = FindWindowRecord(handle);
        if (!w) return 0;
        if (!ValidIndex(w, index, sizeof(LONG))) return FailWith(ERROR_INVALID_INDEX, LONG{0});
        LONG value = 0;
        std::memcpy(&value, w->extra.data() + index, sizeof value);
        return value;
    }
    return static_cast<LONG>(GetWindowLongPtrW(handle, index));
}

QV_EXTERN_C LONG WINAPI SetWindowLongW(HWND handle, int index, LONG value)
{
    if (index >= 0) {
        Window* w = FindWindowRecord(handle);
        if (!w) return 0;
        if (!ValidIndex(w, index, sizeof(LONG))) return FailWith(ERROR_INVALID_INDEX, LONG{0});
        LONG old = 0;
        std::memcpy(&old, w->extra.data() + index, sizeof old);
        std::memcpy(w->extra.data() + index, &value, sizeof value);
        return old;
    }
    // Goes through DWORD to avoid sign extension: WS_POPUP is the top bit, so a style holding it
    // is negative as a LONG and would otherwise fill the upper half of a 64-bit value with ones.
    if (index == GWL_STYLE || index == GWL_EXSTYLE) {
        return static_cast<LONG>(SetWindowLongPtrW(handle, index, static_cast<DWORD>(value)));
    }
    return static_cast<LONG>(SetWindowLongPtrW(handle, index, value));
}

QV_EXTERN_C WORD WINAPI GetWindowWord(HWND handle, int index)
{
    Window* w = FindWindowRecord(handle);
    if (!w) return 0;
    // Negative indexes fail this check too, so words exist only in the extra bytes.
    if (!ValidIndex(w, index, sizeof(WORD))) return FailWith(ERROR_INVALID_INDEX, WORD{0});
    WORD value = 0;
    std::memcpy(&value, w->extra.data() + index, sizeof value);
    return value;
}

QV_EXTERN_C WORD WINAPI SetWindowWord(HWND handle, int index, WORD value)
{
    Window* w = FindWindowRecord(handle);
    if (!w) return 0;
    if (!ValidIndex(w, index, sizeof(WORD))) return FailWith(ERROR_INVALID_INDEX, WORD{0});
    WORD old = 0;
    std::memcpy(&old, w->extra.data() + index, sizeof old);
    std::memcpy(w->extra.data() + index, &value, sizeof value);
    return old;
}

// Runs the given procedure in place of the window's own, which stays as it is; this is how a
// subclass reaches the procedure it replaced.
QV_EXTERN_C LRESULT WINAPI CallWindowProcW(WNDPROC procedure, HWND handle, UINT message,
                                           WPARAM wParam, LPARAM lParam)
{
    if (!procedure) return FailWith(ERROR_INVALID_PARAMETER, LRESULT{0});
    Window* w = FindWindowRecord(handle);
    if (!w) return 0;
    return qvplatform::CallProcedure(procedure, w, message, wParam, lParam);
}

QV_EXTERN_C BOOL WINAPI SetWindowTextW(HWND handle, LPCWSTR text)
{
    Window* w = FindWindowRecord(handle);
    if (!w) return FALSE;
    // The window's procedure handles the message, so it decides which text is kept and whether the
    // call succeeds.
    return qvplatform::SendToWindow(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE
                                                                                       : FALSE;
}

QV_EXTERN_C int WINAPI GetWindowTextW(HWND handle, LPWSTR buffer, int size)
{
    if (!buffer || size <= 0) return 0;
    // Emptied first, so the caller has a valid string even when the handle is bad.
    buffer[0] = 0;
    Window* w = FindWindowRecord(handle);
    if (!w) return 0;
    const LRESULT n = qvplatform::SendToWindow(w, WM_GETTEXT, static_cast<WPARAM>(size),
                                               reinterpret_cast<LPARAM>(buffer));
    // The answer comes from a window procedure and is not relied on: the last character is always
    // ended with 0, and for a size of 10 the count is held within 0 to 9.
    buffer[size - 1] = 0;
    return static_cast<int>(std::clamp<LRESULT>(n, 0, size - 1));
}

QV_EXTERN_C int WINAPI GetWindowTextLengthW(HWND handle)
{
    Window* w = FindWindowRecord(handle);
    if (!w) return 0;
    return static_cast<int>(qvplatform::SendToWindow(w, WM_GETTEXTLENGTH, 0, 0));
}

// Reads the record and sends no message, so a procedure that answers WM_GETTEXT in its own way is
// not asked. A text of 8 characters in a buffer of 5 gives 4 and the ending 0.
QV_EXTERN_C int WINAPI InternalGetWindowText(HWND handle, LPWSTR buffer, int size)
{
    if (!buffer || size <= 0) return 0;
    Window* w = FindWindowRecord(handle);
    if (!w) return 0;
    const size_t n = std::min(w->text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, w->text.data(), n * sizeof(WCHAR));
    buffer[n] = 0;
    return static_cast<int>(n);
}

QV_EXTERN_C HWND WINAPI GetDesktopWindow(void)
{
    return qvplatform::Desktop()->handle;
}

QV_EXTERN_C HWND WINAPI SetParent(HWND child, HWND newParent)
{
    Window* w = FindWindowRecord(child);
    if (!w || w == qvplatform::Desktop()) return nullptr;
    Window* parent = newParent ? FindWindowRecord(newParent) : qvplatform::Desktop();
    if (!parent) return nullptr;
    // A window placed below itself or its own descendant would close the tree into a ring, and
    // walks up the parents would not end.
    if (parent == w || qvplatform::IsDescendant(w, parent)) {
        return FailWith(ERROR_INVALID_PARAMETER, HWND{nullptr});
    }
    Window* old = w->parent;
    // With the parent unchanged the window keeps its place among its siblings. The style is not
    // touched, so a caller that wants WS_CHILD must set it separately.
    if (old != parent) {
        qvplatform::UnlinkChild(w);
        qvplatform::LinkChild(parent, w, true);
        // Only windows directly under the desktop keep an owner.
        if (parent != qvplatform::Desktop()) w->owner = nullptr;
    }
    return old ? old->handle : nullptr;
}

// Gives the parent of a child window but the owner of a popup. An overlapped window gives null
// even if it has an owner; GetWindow with GW_OWNER reports that one.
QV_EXTERN_C HWND WINAPI GetParent(HWND handle)
{
    Window* w = FindWindowRecord(handle);
    if (!w) return nullptr;
    if (IsChildStyle(w->style)) return w->parent ? w->parent->handle : nullptr;
    if ((w->style & WS_POPUP) && w->owner) return w->owner->handle;
    return nullptr;
}

QV_EXTERN_C HWND WINAPI GetAncestor(HWND handle, UINT flags)
{
    Window* w = FindWindowRecord(handle);
    if (!w || w == qvplatform::Desktop()) return nullptr;
    switch (flags) {
    // For a top-level window this is the desktop, where GetParent would give null or the owner.
    case GA_PARENT: return w->parent ? w->parent->handle : nullptr;
    case GA_ROOT:
        while (w->parent && w->parent != qvplatform::Desktop()) w = w->parent;
        return w->handle;
    // First up to the top-level window, then along the owners: for a button in an owned dialog
    // GA_ROOT gives the dialog, and this gives the window that owns it.
    case GA_ROOTOWNER:
        while (w->parent && w->parent != qvplatform::Desktop()) w = w->parent;
        while (w->owner) w = w->owner;
        return w->handle;
    default: return FailWith(ERROR_INVALID_PARAMETER, HWND{nullptr});
    }
}

QV_EXTERN_C HWND WINAPI GetWindow(HWND handle, UINT command)
{
    Window* w = FindWindowRecord(handle);
    if (!w) return nullptr;
    if (command == GW_CHILD) return w->children.empty() ? nullptr : w->children.front()->handle;
    if (command == GW_OWNER) return w->owner ? w->owner->handle : nullptr;
    // Takes the first visible and enabled window owned directly by this one, in the order of the
    // desktop's children; without one the result is null.
    if (command == GW_ENABLEDPOPUP) {
        for (Window* other : qvplatform::Desktop()->children) {
            if (other->owner == w && (other->style & WS_VISIBLE) && !(other->style & WS_DISABLED)) {
                return other->handle;
            }
        }
        return nullptr;
    }
    // A window without a parent has no siblings to step through.
    if (!w->parent) return nullptr;
    const std::vector<Window*>& siblings = w->parent->children;
    size_t at = 0;
    while (at < siblings.size() && siblings[at] != w) ++at;
    switch (command) {
    case GW_HWNDFIRST: return siblings.front()->handle;
    case GW_HWNDLAST: return siblings.back()->handle;
    // The children are kept from top to bottom, so next is the window below and the last one has
    // none.
    case GW_HWNDNEXT: return at + 1 < siblings.size() ? siblings[at + 1]->handle : nullptr;
    case GW_HWNDPREV: return at > 0 && at < siblings.size() ? siblings[at - 1]->handle : nullptr;
    default: return FailWith(ERROR_INVALID_GW_COMMAND, HWND{nullptr});
    }
}

QV_EXTERN_C HWND WINAPI GetTopWindow(HWND handle)
{
    Window* w = handle ? FindWindowRecord(handle) : qvplatform::Desktop();
    if (!w || w->children.empty()) return nullptr;
    return w->children.front()->handle;
}

QV_EXTERN_C BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM lParam)
{
    if (!callback) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    Window* w = parent ? FindWindowRecord(parent) : qvplatform::Desktop();
    if (!w) return FALSE;
    // The list is taken first: windows made or destroyed by the callback
    // neither disturb the walk nor are visited after they are gone.
    std::vector<HWND> handles;
    qvplatform::CollectDescendants(w, handles);
    for (HWND h : handles) {
        if (!qvplatform::PeekWindowRecord(h)) continue;
        // Stopping early still returns TRUE, unlike in EnumWindows, where it returns FALSE.
        if (!callback(h, lParam)) break;
    }
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI EnumWindows(WNDENUMPROC callback, LPARAM lParam)
{
    if (!callback) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    // Goes by handles, each looked up again, since the callback may destroy windows that are still
    // to come.
    for (HWND h : qvplatform::TopLevelHandles()) {
        Window* w = qvplatform::PeekWindowRecord(h);
        if (!w || w->messageOnly) continue;
        if (!callback(h, lParam)) return FALSE;
    }
    return TRUE;
}

QV_EXTERN_C HWND WINAPI FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className,
                                      LPCWSTR windowName)
{
    // HWND_MESSAGE is no real parent; it asks for the message-only windows, which are among the
    // desktop's children.
    const bool messageOnly = parent == HWND_MESSAGE;
    Window* p = (parent && !messageOnly) ? FindWindowRecord(parent) : qvplatform::Desktop();
    if (!p) return nullptr;
    // The search starts behind childAfter, so passing the last result finds the next match. If
    // childAfter is not a child of this parent, nothing is found.
    bool started = childAfter == nullptr;
    for (Window* w : p->children) {
        if (!started) {
            started = w->handle == childAfter;
            continue;
        }
        // The flag must agree both ways: an ordinary search skips message-only windows, and a
        // search for those skips ordinary ones.
        if (w->dead || w->messageOnly != messageOnly) continue;
        if (ClassMatches(w, className) && TextMatches(w, windowName)) return w->handle;
    }
    return FailWith(ERROR_FILE_NOT_FOUND, HWND{nullptr});
}

QV_EXTERN_C HWND WINAPI FindWindowW(LPCWSTR className, LPCWSTR windowName)
{
    return FindWindowExW(nullptr, nullptr, className, windowName);
}

QV_EXTERN_C int WINAPI GetDlgCtrlID(HWND handle)
{
    Window* w = FindWindowRecord(handle);
    // The id field takes the menu argument at creation, and only for a child window is that a
    // control id.
    if (!w || !IsChildStyle(w->style)) return 0;
    return static_cast<int>(w->id);
}

QV_EXTERN_C HWND WINAPI GetDlgItem(HWND dialog, int id)
{
    Window* w = FindWindowRecord(dialog);
    if (!w) return nullptr;
    // Looks at direct children only, and when several share an id the first in sibling order is
    // returned.
    for (Window* child : w->children) {
        if (!child->dead && static_cast<int>(child->id) == id) return child->handle;
    }
    return FailWith(ERROR_CONTROL_ID_NOT_FOUND, HWND{nullptr});
}

QV_EXTERN_C BOOL WINAPI GetWindowInfo(HWND handle, PWINDOWINFO info)
{
    Window* w = FindWindowRecord(handle);
    if (!w) return FALSE;
    if (!info) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    info->rcWindow = qvplatform::WindowScreenRect(w);
    info->rcClient = qvplatform::ClientScreenRect(w);
    info->dwStyle = w->style;
    info->dwExStyle = w->exStyle;
    info->dwWindowStatus = qvplatform::ActiveRecord() == w ? WS_ACTIVECAPTION : 0;
    // Taken from the left and bottom edges, because the top also holds the caption: a window at
    // left 100 with its client area at 108 has a border of 8.
    info->cxWindowBorders = static_cast<UINT>(info->rcClient.left - info->rcWindow.left);
    info->cyWindowBorders = static_cast<UINT>(info->rcWindow.bottom - info->rcClient.bottom);
    info->atomWindowType = w->windowClass ? w->windowClass->atom : 0;
    info->wCreatorVersion = 0x0600;
    return TRUE;
}

// Sets a property, replacing the data of one with the same name so that a name occurs only once.
// The data is stored as given, and former data is dropped without being returned.
QV_EXTERN_C BOOL WINAPI SetPropW(HWND handle, LPCWSTR name, HANDLE data)
{
    Window* w = FindWindowRecord(handle);
    if (!w) return FALSE;
    if (!name) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    if (auto* p = FindProperty(w, name)) {
        p->data = data;
        return TRUE;
    }
    qvplatform::WindowProperty p;
    if (IS_INTRESOURCE(name)) {
        p.atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
    } else {
        p.name = WString(qvplatform::WideView(name));
    }
    p.data = data;
    w->properties.push_back(std::move(p));
    return TRUE;
}

QV_EXTERN_C HANDLE WINAPI GetPropW(HWND handle, LPCWSTR name)
{
    Window* w = FindWindowRecord(handle);
    if (!w || !name) return nullptr;
    auto* p = FindProperty(w, name);
    return p ? p->data : nullptr;
}

// Hands the data back as it removes the entry, so the caller can still release what it refers to;
// null can also mean that null was stored.
QV_EXTERN_C HANDLE WINAPI RemovePropW(HWND handle, LPCWSTR name)
{
    Window* w = FindWindowRecord(handle);
    if (!w || !name) return nullptr;
    for (size_t i = 0; i < w->properties.size(); ++i) {
        if (&w->properties[i] == FindProperty(w, name)) {
            HANDLE data = w->properties[i].data;
            w->properties.erase(w->properties.begin() + static_cast<std::ptrdiff_t>(i));
            return data;
        }
    }
    return nullptr;
}

QV_EXTERN_C BOOL WINAPI SetProcessDefaultLayout(DWORD layout)
{
    // An unknown bit refuses the whole call, and the former layout stays. Of the two bits
    // accepted, only LAYOUT_RTL affects how windows are created here.
    if (layout & ~static_cast<DWORD>(LAYOUT_RTL | LAYOUT_BITMAPORIENTATIONPRESERVED)) {
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    }
    g_processLayout = layout;
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI GetProcessDefaultLayout(DWORD* layout)
{
    if (!layout) return FailWith(ERROR_NOACCESS, FALSE);
    *layout = g_processLayout;
    return TRUE;
}
