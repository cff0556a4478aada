// Focus, activation and capture; the keyboard state; the turning of the
// user's raw input into input messages (mouse activation, hit testing,
// double clicks, key messages) and of keys into characters.
#include "platform/user/input.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/core/clock.h"
#include "platform/core/last_error.h"
#include "platform/host/host_driver.h"
#include "platform/user/hook.h"
#include "platform/user/message_queue.h"
#include "platform/user/mouse_tracking.h"
#include "platform/user/position.h"
#include "platform/user/size_move.h"

using qvplatform::FailWith;
using qvplatform::FindWindowRecord;
using qvplatform::Window;
using qvplatform::WindowLock;

namespace {

// These are kept as handles, not pointers. Readers pass them through Live and take a null record
// to mean that no window holds the role.
HWND g_focus = nullptr;
HWND g_active = nullptr;
HWND g_capture = nullptr;
// In screen coordinates; ClientPoint converts it for the messages that need client ones.
POINT g_cursor{0, 0};
// The keyboard as it is now (what the host last reported), and as the
// thread sees it: the state at the input message it last took from the
// queue, which is what key handlers and TranslateMessage must read.
BYTE g_keys[256] = {};
// In both arrays bit 0x80 means held down and bit 0x01 is the toggle. The Inject functions write
// g_keys alone; this copy changes through TakeKeyStates, SetKeyboardState and the writable pointer
// that KeyStates hands out.
BYTE g_syncKeys[256] = {};

// The last button press, for double clicks.
struct LastPress {
    HWND window = nullptr;
    // The button-down message, which stands for both the button and the area. A left press
    // followed by a right one, or a title bar press followed by a client one, therefore never
    // pairs up as a double click.
    UINT message = 0;
    uint64_t time = 0;
    POINT at{0, 0};
};
LastPress g_lastPress;


// Reads the host's latest state, not the thread's copy. Code that runs while a queued message is
// being handled wants g_syncKeys instead.
bool Down(int vk) { return (g_keys[vk & 0xFF] & 0x80) != 0; }

Window* Live(HWND h) { return qvplatform::PeekWindowRecord(h); }

// Climbs to the ancestor directly below the desktop, the level at which activation works. Null
// comes back as null.
Window* RootOf(Window* w)
{
    while (w && w->parent && w->parent != qvplatform::Desktop()) w = w->parent;
    return w;
}

// A disabled ancestor disables everything inside it, so the whole chain is checked. The desktop's
// own style is left out.
bool IsEnabledChain(const Window* w)
{
    for (; w && w != qvplatform::Desktop(); w = w->parent) {
        if (w->style & WS_DISABLED) return false;
    }
    return true;
}

struct ScanCode {
    UINT vk;
    UINT scan;
    // Tells apart keys that share a scan code: VK_NUMPAD7 and VK_HOME are both 0x47, and only
    // VK_HOME is extended. It becomes bit 24 of the lParam in KeyLParam.
    bool extended;
};

// Scan codes of the US keyboard (set 1), for the lParam of key messages.
constexpr ScanCode kScanCodes[] = {
    {VK_ESCAPE, 0x01, false}, {'1', 0x02, false}, {'2', 0x03, false}, {'3', 0x04, false},
    {'4', 0x05, false}, {'5', 0x06, false}, {'6', 0x07, false}, {'7', 0x08, false},
    {'8', 0x09, false}, {'9', 0x0A, false}, {'0', 0x0B, false}, {VK_OEM_MINUS, 0x0C, false},
    {VK_OEM_PLUS, 0x0D, false}, {VK_BACK, 0x0E, false}, {VK_TAB, 0x0F, false},
    {'Q', 0x10, false}, {'W', 0x11, false}, {'E', 0x12, false}, {'R', 0x13, false},
    {'T', 0x14, false}, {'Y', 0x15, false}, {'U', 0x16, false}, {'I', 0x17, false},
    {'O', 0x18, false}, {'P', 0x19, false}, {VK_OEM_4, 0x1A, false}, {VK_OEM_6, 0x1B, false},
    {VK_RETURN, 0x1C, false}, {VK_CONTROL, 0x1D, false}, {VK_LCONTROL, 0x1D, false},
    {VK_RCONTROL, 0x1D, true}, {'A', 0x1E, false}, {'S', 0x1F, false}, {'D', 0x20, false},
    {'F', 0x21, false}, {'G', 0x22, false}, {'H', 0x23, false}, {'J', 0x24, false},
    {'K', 0x25, false}, {'L', 0x26, false}, {VK_OEM_1, 0x27, false}, {VK_OEM_7, 0x28, false},
    {VK_OEM_3, 0x29, false}, {VK_SHIFT, 0x2A, false}, {VK_LSHIFT, 0x2A, false},
    {VK_OEM_5, 0x2B, false}, {'Z', 0x2C, false}, {'X', 0x2D, false}, {'C', 0x2E, false},
    {'V', 0x2F, false}, {'B', 0x30, false}, {'N', 0x31, false}, {'M', 0x32, false},
    {VK_OEM_COMMA, 0x33, false}, {VK_OEM_PERIOD, 0x34, false}, {VK_OEM_2, 0x35, false},
    {VK_RSHIFT, 0x36, false}, {VK_MULTIPLY, 0x37, false}, {VK_MENU, 0x38, false},
    {VK_LMENU, 0x38, false}, {VK_RMENU, 0x38, true}, {VK_SPACE, 0x39, false},
    {VK_CAPITAL, 0x3A, false}, {VK_F1, 0x3B, false}, {VK_F2, 0x3C, false}, {VK_F3, 0x3D, false},
    {VK_F4, 0x3E, false}, {VK_F5, 0x3F, false}, {VK_F6, 0x40, false}, {VK_F7, 0x41, false},
    {VK_F8, 0x42, false}, {VK_F9, 0x43, false}, {VK_F10, 0x44, false}, {VK_NUMLOCK, 0x45, false},
    {VK_SCROLL, 0x46, false}, {VK_NUMPAD7, 0x47, false}, {VK_NUMPAD8, 0x48, false},
    {VK_NUMPAD9, 0x49, false}, {VK_SUBTRACT, 0x4A, false}, {VK_NUMPAD4, 0x4B, false},
    {VK_NUMPAD5, 0x4C, false}, {VK_NUMPAD6, 0x4D, false}, {VK_ADD, 0x4E, false},
    {VK_NUMPAD1, 0x4F, false}, {VK_NUMPAD2, 0x50, false}, {VK_NUMPAD3, 0x51, false},
    {VK_NUMPAD0, 0x52, false}, {VK_DECIMAL, 0x53, false}, {VK_F11, 0x57, false},
    {VK_F12, 0x58, false}, {VK_DIVIDE, 0x35, true}, {VK_HOME, 0x47, true}, {VK_UP, 0x48, true},
    {VK_PRIOR, 0x49, true}, {VK_LEFT, 0x4B, true}, {VK_RIGHT, 0x4D, true}, {VK_END, 0x4F, true},
    {VK_DOWN, 0x50, true}, {VK_NEXT, 0x51, true}, {VK_INSERT, 0x52, true},
    {VK_DELETE, 0x53, true}, {VK_LWIN, 0x5B, true}, {VK_RWIN, 0x5C, true}, {VK_APPS, 0x5D, true},
};

// Null for a key the table lacks, so callers must check; KeyLParam then leaves the scan code bits
// at zero.
const ScanCode* FindScan(UINT vk)
{
    for (const ScanCode& s : kScanCodes) {
        if (s.vk == vk) return &s;
    }
    return nullptr;
}

// The US layout's characters for the keys with a shifted meaning.
struct Shifted {
    UINT vk;
    WCHAR plain;
    WCHAR shifted;
};
constexpr Shifted kShiftedKeys[] = {
    {'1', u'1', u'!'}, {'2', u'2', u'@'}, {'3', u'3', u'#'}, {'4', u'4', u'$'},
    {'5', u'5', u'%'}, {'6', u'6', u'^'}, {'7', u'7', u'&'}, {'8', u'8', u'*'},
    {'9', u'9', u'('}, {'0', u'0', u')'}, {VK_OEM_1, u';', u':'}, {VK_OEM_PLUS, u'=', u'+'},
    {VK_OEM_COMMA, u',', u'<'}, {VK_OEM_MINUS, u'-', u'_'}, {VK_OEM_PERIOD, u'.', u'>'},
    {VK_OEM_2, u'/', u'?'}, {VK_OEM_3, u'`', u'~'}, {VK_OEM_4, u'[', u'{'},
    {VK_OEM_5, u'\\', u'|'}, {VK_OEM_6, u']', u'}'}, {VK_OEM_7, u'\'', u'"'},
    {VK_SPACE, u' ', u' '},
};

void SetKeyDown(UINT vk, bool down)
{
    // Starting from 0x00, a press gives 0x81, a repeat leaves 0x81, the release gives 0x01, the
    // next press 0x80 and its release 0x00. The toggle survives the release, which is how Caps
    // Lock and Num Lock stay on between presses.
    BYTE& key = g_keys[vk & 0xFF];
    if (down && !(key & 0x80)) key ^= 0x01; // each press flips the toggle
    key = static_cast<BYTE>(down ? (key | 0x80) : (key & ~0x80));
}

// The generic and the sided codes of a modifier move together.
void UpdateModifier(UINT vk, bool down)
{
    auto pair = [&](UINT generic, UINT left, UINT right) {
        if (vk == generic) {
            // A host that reports only the generic code is taken to mean the left key.
            SetKeyDown(left, down);
        } else if (vk == left || vk == right) {
            // The generic key stays down while either side is held: with both Shift keys down,
            // releasing the left one leaves VK_SHIFT down until the right one goes up too. The
            // caller has already recorded vk itself, so only its partners are set here.
            const bool other = Down(vk == left ? right : left);
            SetKeyDown(generic, down || other);
        }
    };
    pair(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
    pair(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
    pair(VK_MENU, VK_LMENU, VK_RMENU);
}

// Builds the lParam from a repeat count of 1, the scan code in bits 16 to 23 and flags above it. A
// first press of A (scan code 0x1E) gives 0x001E0001 and its release 0xC01E0001; a first press of
// the Up arrow gives 0x01480001.
LPARAM KeyLParam(UINT vk, bool down, bool wasDown)
{
    const ScanCode* scan = FindScan(vk);
    LPARAM l = 1;
    if (scan) {
        l |= static_cast<LPARAM>(scan->scan) << 16;
        if (scan->extended) l |= LPARAM{1} << 24;
    }
    // InjectKey updates the key state before calling, so this bit is set on the press of Alt
    // itself and clear on its release.
    if (Down(VK_MENU)) l |= LPARAM{1} << 29;
    if (wasDown) l |= LPARAM{1} << 30;
    if (!down) l |= LPARAM{1} << 31;
    return static_cast<LPARAM>(static_cast<DWORD>(l));
}

// The button is 0 for left, 1 for right and 2 for middle, and indexes the tables unchecked;
// InjectMouseButton turns other values away first. A double click takes precedence over down.
UINT ButtonMessage(int button, bool down, bool doubleClick, bool client)
{
    static const UINT kClient[3][3] = {{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK},
                                       {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK},
                                       {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK}};
    static const UINT kNonClient[3][3] = {
        {WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, WM_NCLBUTTONDBLCLK},
        {WM_NCRBUTTONDOWN, WM_NCRBUTTONUP, WM_NCRBUTTONDBLCLK},
        {WM_NCMBUTTONDOWN, WM_NCMBUTTONUP, WM_NCMBUTTONDBLCLK}};
    const int kind = doubleClick ? 2 : (down ? 0 : 1);
    return client ? kClient[button][kind] : kNonClient[button][kind];
}

// The window a mouse event goes to and the part of it hit; with a capture,
// the capture window's client area whatever the point.
Window* MouseTarget(LRESULT& hit)
{
    hit = HTCLIENT;
    // With a capture no WM_NCHITTEST is sent, and the hit stays HTCLIENT even when the pointer is
    // outside the window.
    if (Window* capture = Live(g_capture)) return capture;
    Window* w = qvplatform::WindowAtPoint(g_cursor);
    if (!w) return nullptr;
    // The window procedure may destroy the window during the hit test; the lock keeps the record
    // readable for the check of dead below. It ends with this function, so callers take a lock of
    // their own on the result.
    WindowLock lock(w);
    hit = qvplatform::SendToWindow(w, WM_NCHITTEST, 0, MAKELPARAM(g_cursor.x, g_cursor.y));
    if (w->dead) return nullptr;
    return w;
}

LPARAM ClientPoint(const Window* w)
{
    // Client coordinates go negative when a captured pointer is left of or above the window. Each
    // is narrowed to a signed 16-bit half, so -5 travels as 0xFFFB and reads back as -5 when the
    // receiver sign-extends it.
    const POINT p = qvplatform::ScreenToClientPoint(w, g_cursor);
    return MAKELPARAM(static_cast<SHORT>(p.x), static_cast<SHORT>(p.y));
}

} // namespace

namespace qvplatform {

Window* FocusRecord() { return Live(g_focus); }
Window* ActiveRecord() { return Live(g_active); }
Window* CaptureRecord() { return Live(g_capture); }
POINT CursorPosition() { return g_cursor; }
// Stores the point as given, without the clamping of SetCursorPos, and queues no message.
void SetCursorPosition(POINT point) { g_cursor = point; }
BYTE* KeyStates() { return g_syncKeys; }
const BYTE* AsyncKeyStates() { return g_keys; }
// The source must hold 256 bytes, the size of the whole table.
void TakeKeyStates(const BYTE* state) { std::memcpy(g_syncKeys, state, sizeof g_syncKeys); }

// Reads the state at the moment the message is queued. InjectMouseButton records the button first,
// so WM_LBUTTONDOWN carries MK_LBUTTON and WM_LBUTTONUP does not.
WPARAM MouseKeyFlags()
{
    WPARAM keys = 0;
    if (Down(VK_LBUTTON)) keys |= MK_LBUTTON;
    if (Down(VK_RBUTTON)) keys |= MK_RBUTTON;
    if (Down(VK_MBUTTON)) keys |= MK_MBUTTON;
    if (Down(VK_SHIFT)) keys |= MK_SHIFT;
    if (Down(VK_CONTROL)) keys |= MK_CONTROL;
    return keys;
}

// Makes the top-level window around w active, or none when w is null. The return value says
// whether the request stood, not whether anything changed. Keyboard focus is not given to w here;
// SetFocus calls this first and then moves the focus itself.
bool ActivateWindow(Window* w, WORD how, bool mouse)
{
    if (w) w = RootOf(w);
    Window* old = Live(g_active);
    if (old == w) return true;
    if (w && (w->messageOnly || w == Desktop())) return false;
    if (HasHooks(WH_CBT)) {
        CBTACTIVATESTRUCT info{mouse ? TRUE : FALSE, old ? old->handle : nullptr};
        // A nonzero answer from the hook refuses the change. It is asked before any state is
        // touched or any message sent, so a refusal needs no undoing.
        if (CallHooks(WH_CBT, HCBT_ACTIVATE, reinterpret_cast<WPARAM>(w ? w->handle : nullptr),
                      reinterpret_cast<LPARAM>(&info)) != 0) {
            return false;
        }
    }
    WindowLock oldLock(old);
    WindowLock newLock(w);
    const HWND oldHandle = old ? old->handle : nullptr;
    const HWND newHandle = w ? w->handle : nullptr;
    // Set before the messages go out, so that handlers already see the new active window, and so
    // that a handler activating yet another one can be noticed below.
    g_active = newHandle;
    if (old && !old->dead) {
        SendToWindow(old, WM_NCACTIVATE, FALSE, 0);
        SendToWindow(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, (old->style & WS_MINIMIZE) ? 1 : 0),
                     reinterpret_cast<LPARAM>(newHandle));
    }
    // Three cases end here. With no new window, the focus is dropped as well. If the new window
    // died during the old one's messages, the result is false. If a handler activated some other
    // window meanwhile, that later activation stands and this one stops without sending its own
    // messages.
    if (!w || w->dead || g_active != newHandle) {
        if (!w && g_focus) SetFocus(nullptr);
        return !w || !w->dead;
    }
    // The window comes to the top of the z-order.
    if (w->parent && !w->parent->children.empty() && w->parent->children.front() != w) {
        UnlinkChild(w);
        LinkChild(w->parent, w, true);
    }
    SendToWindow(w, WM_NCACTIVATE, TRUE, 0);
    if (w->dead) return false;
    SendToWindow(w, WM_ACTIVATE, MAKEWPARAM(how, (w->style & WS_MINIMIZE) ? 1 : 0),
                 reinterpret_cast<LPARAM>(oldHandle));
    // The host hears of it last, and only if the window survived its own activation messages.
    if (!w->dead) HostWindowChanged(w->handle, QV_HOST_WINDOW_ACTIVATED);
    return !w->dead;
}

// Takes capture, focus and activation away from a window that is going away, in that order.
// Capture and focus are also taken when a descendant holds them; activation is compared with w
// alone, since only top-level windows become active.
void LeaveWindow(Window* w, bool destroying)
{
    WindowLock lock(w);
    if (Window* capture = Live(g_capture)) {
        if (capture == w || IsDescendant(w, capture)) ReleaseCapture();
    }
    Window* focus = Live(g_focus);
    if (focus && (focus == w || IsDescendant(w, focus))) {
        // A top-level window that is not being destroyed keeps the focus at this step; if no other
        // window can become active, ActivateWindow with null clears it.
        if (destroying || !IsTopLevel(w)) {
            // The focus leaves with a message, but goes nowhere in
            // particular: the next activation gives it a home.
            g_focus = nullptr;
            SendToWindow(focus, WM_KILLFOCUS, 0, 0);
        }
    }
    if (Live(g_active) == w) {
        // Activation goes to the next visible top-level window, preferring
        // the owner.
        Window* next = nullptr;
        if (w->owner && !w->owner->dead && (w->owner->style & WS_VISIBLE) &&
            !(w->owner->style & WS_DISABLED)) {
            next = w->owner;
        }
        if (!next) {
            // The list runs from the top of the z-order down, so the first match is the topmost
            // window that is visible, enabled and not itself being destroyed.
            for (Window* other : Desktop()->children) {
                if (other != w && !other->dead && !other->destroying && !other->messageOnly &&
                    (other->style & WS_VISIBLE) && !(other->style & WS_DISABLED)) {
                    next = other;
                    break;
                }
            }
        }
        // May be null when no window qualifies, which leaves nothing active.
        ActivateWindow(next, WA_ACTIVE, false);
    }
}

WCHAR CharacterOfKey(UINT vk)
{
    // The thread's copy, not the live keyboard: a key that waited in the queue is read with the
    // modifiers of its own time, even if Shift has been released since.
    const BYTE* keys = g_syncKeys;
    const bool shift = keys[VK_SHIFT] & 0x80;
    const bool ctrl = keys[VK_CONTROL] & 0x80;
    const bool alt = keys[VK_MENU] & 0x80;
    if (ctrl && alt) return 0;
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl+A gives 1 and Ctrl+Z gives 26, whatever Shift and Caps Lock say.
        if (ctrl) return static_cast<WCHAR>(vk - 'A' + 1);
        const bool caps = (keys[VK_CAPITAL] & 0x01) != 0;
        // Shift and Caps Lock cancel each other out. The key code is the capital letter, and
        // adding 32 makes it small: 0x41 'A' becomes 0x61 'a'.
        return static_cast<WCHAR>((shift != caps) ? vk : vk + 32);
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
        return (keys[VK_NUMLOCK] & 0x01) ? static_cast<WCHAR>(u'0' + (vk - VK_NUMPAD0)) : 0;
    }
    switch (vk) {
    case VK_RETURN: return ctrl ? u'\n' : u'\r';
    case VK_BACK: return ctrl ? 0x7F : 0x08;
    case VK_TAB: return ctrl ? 0 : u'\t';
    case VK_ESCAPE: return 0x1B;
    case VK_MULTIPLY: return u'*';
    case VK_ADD: return u'+';
    case VK_SUBTRACT: return u'-';
    case VK_DIVIDE: return u'/';
    case VK_DECIMAL: return (keys[VK_NUMLOCK] & 0x01) ? u'.' : 0;
    default: break;
    }
    // Placed after the switch so that Ctrl+Enter and Ctrl+Backspace still give their characters,
    // while Ctrl with a digit or punctuation key gives none.
    if (ctrl) return 0;
    for (const Shifted& s : kShiftedKeys) {
        if (s.vk == vk) return shift ? s.shifted : s.plain;
    }
    return 0;
}

// Drops the extended flag, so VK_HOME and VK_NUMPAD7 both give 0x47. A key without an entry gives
// 0.
UINT ScanCodeOfKey(UINT vk)
{
    const ScanCode* s = FindScan(vk);
    return s ? s->scan : 0;
}

void InjectMouseMove(int x, int y)
{
    g_cursor = POINT{x, y};
    MouseTrackingMoved(g_cursor);
    // A running size or move drag swallows the event before hit testing, so no window receives a
    // mouse message for it.
    if (SizeDragMouseMove(g_cursor)) return;
    LRESULT hit = HTCLIENT;
    Window* w = MouseTarget(hit);
    if (!w) return;
    WindowLock lock(w);
    // A capturing window gets its moves even when disabled, and without WM_SETCURSOR.
    if (!Live(g_capture)) {
        if (!IsEnabledChain(w)) return;
        SendToWindow(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w->handle),
                     MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
        if (w->dead) return;
    }
    if (hit == HTCLIENT) {
        // Client moves carry key flags and client coordinates; the non-client message below
        // carries the hit code and screen coordinates.
        PostInputMessage(w->handle, WM_MOUSEMOVE, MouseKeyFlags(), ClientPoint(w));
    } else {
        PostInputMessage(w->handle, WM_NCMOUSEMOVE, static_cast<WPARAM>(hit),
                         MAKELPARAM(static_cast<SHORT>(x), static_cast<SHORT>(y)));
    }
}

void InjectMouseLeft()
{
    MouseTrackingLeftHost();
}

void InjectMouseButton(int button, bool down)
{
    if (button < 0 || button > 2) return;
    static const UINT kVk[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    // Recorded before anything can swallow the event, so the key state stays true to the host even
    // when a drag or a disabled window takes the click.
    SetKeyDown(kVk[button], down);
    if (SizeDragMouseButton(button, down)) return;
    LRESULT hit = HTCLIENT;
    Window* w = MouseTarget(hit);
    if (!w) return;
    WindowLock lock(w);
    const bool captured = Live(g_capture) != nullptr;
    if (!captured && !IsEnabledChain(w)) return; // a disabled window eats the click
    const bool client = captured || hit == HTCLIENT;
    const UINT downMessage = ButtonMessage(button, true, false, client);
    if (down && !captured) {
        Window* top = RootOf(w);
        WindowLock topLock(top);
        // The window is asked even when its root is already active, as long as it lacks the focus
        // itself.
        if (top != Live(g_active) || w != Live(g_focus)) {
            const LRESULT answer = SendToWindow(
                w, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top->handle),
                MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(downMessage)));
            if (w->dead) return;
            if ((answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT) && !top->dead &&
                top != Live(g_active)) {
                ActivateWindow(top, WA_CLICKACTIVE, true);
                if (w->dead) return;
            }
            // Both "eat" answers end the press here: no button message is queued and the press is
            // not remembered for a double click. MA_NOACTIVATE skips the activation but lets the
            // click through.
            if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT) return;
        }
    }
    if (!captured) {
        SendToWindow(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w->handle),
                     MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(downMessage)));
        if (w->dead) return;
    }
    bool doubleClick = false;
    if (down) {
        const uint64_t now = ClockMilliseconds();
        // Client double clicks need CS_DBLCLKS in the window class; non-client ones do not.
        const bool classAllows =
            !client || (w->windowClass && (w->windowClass->style & CS_DBLCLKS));
        // Half the metric is allowed on either side of the first press: a metric of 4 accepts a
        // second press up to 2 pixels away in each direction.
        const int cx = GetSystemMetrics(SM_CXDOUBLECLK) / 2;
        const int cy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        if (classAllows && g_lastPress.window == w->handle && g_lastPress.message == downMessage &&
            now - g_lastPress.time <= GetDoubleClickTime() &&
            std::abs(g_cursor.x - g_lastPress.at.x) <= cx &&
            std::abs(g_cursor.y - g_lastPress.at.y) <= cy) {
            doubleClick = true;
            // Forgetting the press keeps a third quick click from pairing with the second. Four
            // quick clicks give down, double click, down, double click.
            g_lastPress = LastPress{};
        } else {
            g_lastPress = LastPress{w->handle, downMessage, now, g_cursor};
        }
    }
    const UINT message = ButtonMessage(button, down, doubleClick, client);
    if (client) {
        PostInputMessage(w->handle, message, MouseKeyFlags(), ClientPoint(w));
    } else {
        PostInputMessage(w->handle, message, static_cast<WPARAM>(hit),
                         MAKELPARAM(static_cast<SHORT>(g_cursor.x), static_cast<SHORT>(g_cursor.y)));
    }
}

void InjectMouseWheel(int delta, bool horizontal)
{
    // The wheel follows the keyboard focus, then the active window, and not the window under the
    // pointer.
    Window* w = Live(g_focus);
    if (!w) w = Live(g_active);
    if (!w) return;
    // The high word of wParam is the signed delta, so -120 is sent as 0xFF88.
    PostInputMessage(w->handle, horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL,
                     MAKEWPARAM(static_cast<WORD>(MouseKeyFlags()), static_cast<WORD>(static_cast<SHORT>(delta))),
                     MAKELPARAM(static_cast<SHORT>(g_cursor.x), static_cast<SHORT>(g_cursor.y)));
}

void InjectKey(UINT vk, bool down)
{
    vk &= 0xFF;
    // Must be read before SetKeyDown overwrites it; it is what marks auto-repeat in the lParam.
    const bool wasDown = Down(static_cast<int>(vk));
    SetKeyDown(vk, down);
    UpdateModifier(vk, down);
    Window* w = Live(g_focus);
    const bool noFocus = w == nullptr;
    if (!w) w = Live(g_active);
    if (!w) return;
    // Releasing Alt has already cleared VK_MENU, so the key code is checked too; otherwise that
    // release would go out as WM_KEYUP instead of WM_SYSKEYUP.
    const bool alt = Down(VK_MENU) || (!down && (vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU));
    // Ctrl held with Alt gives ordinary key messages, except for F10 or when no window has the
    // focus.
    const bool system = noFocus || vk == VK_F10 || (alt && !Down(VK_CONTROL));
    const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    PostInputMessage(w->handle, message, vk, KeyLParam(vk, down, wasDown));
}

// Queues the character directly, without CharacterOfKey or the key tables. The lParam holds only a
// repeat count of 1.
void InjectCharacter(WCHAR character)
{
    Window* w = Live(g_focus);
    if (!w) w = Live(g_active);
    if (!w) return;
    PostInputMessage(w->handle, WM_CHAR, character, 1);
}

} // namespace qvplatform

QV_EXTERN_C HWND WINAPI SetFocus(HWND handle)
{
    const HWND old = Live(g_focus) ? g_focus : nullptr;
    if (!handle) {
        if (!old) return nullptr;
        if (qvplatform::HasHooks(WH_CBT) &&
            qvplatform::CallHooks(WH_CBT, HCBT_SETFOCUS, 0, reinterpret_cast<LPARAM>(old)) != 0) {
            return nullptr;
        }
        // Cleared before the message, so GetFocus already answers null inside the WM_KILLFOCUS
        // handler.
        g_focus = nullptr;
        if (Window* o = Live(old)) qvplatform::SendToWindow(o, WM_KILLFOCUS, 0, 0);
        return old;
    }
    Window* w = FindWindowRecord(handle);
    if (!w || w == qvplatform::Desktop()) return nullptr;
    if (w->messageOnly) return FailWith(ERROR_ACCESS_DENIED, HWND{nullptr});
    if (old == handle) return old;
    if (qvplatform::HasHooks(WH_CBT) &&
        qvplatform::CallHooks(WH_CBT, HCBT_SETFOCUS, reinterpret_cast<WPARAM>(handle),
                              reinterpret_cast<LPARAM>(old)) != 0) {
        return nullptr;
    }
    WindowLock lock(w);
    Window* root = RootOf(w);
    // The focus has to lie inside the active top-level window, so that one is activated first. Its
    // handlers can destroy w, or can set the focus to it themselves, in which case nothing is left
    // to do.
    if (root != Live(g_active)) {
        if (!qvplatform::ActivateWindow(root, WA_ACTIVE, false) || w->dead) return nullptr;
        if (g_focus == handle) return old;
    }
    // Read again because the activation may have moved the focus. This window gets WM_KILLFOCUS
    // and is named in WM_SETFOCUS, while the return value is normally the holder found on entry.
    const HWND before = Live(g_focus) ? g_focus : nullptr;
    if (Window* o = Live(before)) qvplatform::SendToWindow(o, WM_KILLFOCUS, reinterpret_cast<WPARAM>(handle), 0);
    if (w->dead) return before;
    g_focus = handle;
    qvplatform::SendToWindow(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(before), 0);
    return old;
}

QV_EXTERN_C HWND WINAPI GetFocus(void)
{
    return Live(g_focus) ? g_focus : nullptr;
}

QV_EXTERN_C HWND WINAPI SetActiveWindow(HWND handle)
{
    // Taken before activation changes it. Null is returned both for a failure and when no window
    // was active before.
    const HWND old = Live(g_active) ? g_active : nullptr;
    Window* w = nullptr;
    if (handle) {
        w = FindWindowRecord(handle);
        if (!w) return nullptr;
    }
    if (!qvplatform::ActivateWindow(w, WA_ACTIVE, false)) return nullptr;
    return old;
}

QV_EXTERN_C HWND WINAPI GetActiveWindow(void)
{
    return Live(g_active) ? g_active : nullptr;
}

QV_EXTERN_C BOOL WINAPI SetForegroundWindow(HWND handle)
{
    Window* w = FindWindowRecord(handle);
    if (!w) return FALSE;
    return qvplatform::ActivateWindow(w, WA_ACTIVE, false) ? TRUE : FALSE;
}

QV_EXTERN_C HWND WINAPI GetForegroundWindow(void)
{
    // The foreground window and the active window are one and the same in this layer.
    return GetActiveWindow();
}

QV_EXTERN_C HWND WINAPI SetCapture(HWND handle)
{
    Window* w = FindWindowRecord(handle);
    if (!w) return nullptr;
    const HWND old = Live(g_capture) ? g_capture : nullptr;
    // Replaced before the loser is told, so its WM_CAPTURECHANGED handler finds the new owner in
    // place. Capturing again with the same window sends nothing.
    g_capture = handle;
    if (Window* o = Live(old); o && old != handle) {
        qvplatform::SendToWindow(o, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(handle));
    }
    return old;
}

QV_EXTERN_C BOOL WINAPI ReleaseCapture(void)
{
    const HWND old = g_capture;
    // Cleared first, so a WM_CAPTURECHANGED handler that calls ReleaseCapture again finds no owner
    // and the messages do not recurse.
    g_capture = nullptr;
    if (Window* o = Live(old)) qvplatform::SendToWindow(o, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

QV_EXTERN_C HWND WINAPI GetCapture(void)
{
    return Live(g_capture) ? g_capture : nullptr;
}

QV_EXTERN_C UINT WINAPI GetDoubleClickTime(void)
{
    return 500;
}

QV_EXTERN_C BOOL WINAPI GetCursorPos(LPPOINT point)
{
    if (!point) return FailWith(ERROR_NOACCESS, FALSE);
    *point = g_cursor;
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI SetCursorPos(int x, int y)
{
    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // Kept on the screen: with a width of 1920, an x of 5000 becomes 1919. No mouse message is
    // queued for the jump.
    g_cursor = POINT{std::clamp(x, screen.left, screen.right - 1),
                     std::clamp(y, screen.top, screen.bottom - 1)};
    return TRUE;
}

QV_EXTERN_C SHORT WINAPI GetKeyState(int vk)
{
    const BYTE key = g_syncKeys[vk & 0xFF];
    // A held key gives a negative value, 0xFF80, or 0xFF81 with the toggle on; a released key with
    // the toggle on gives 1.
    return static_cast<SHORT>(((key & 0x80) ? 0xFF80 : 0) | (key & 0x01));
}

QV_EXTERN_C SHORT WINAPI GetAsyncKeyState(int vk)
{
    // Reports only whether the key is down now; the low bit stays zero.
    return static_cast<SHORT>((g_keys[vk & 0xFF] & 0x80) ? 0x8000 : 0);
}

QV_EXTERN_C BOOL WINAPI GetKeyboardState(PBYTE state)
{
    if (!state) return FailWith(ERROR_NOACCESS, FALSE);
    std::memcpy(state, g_syncKeys, sizeof g_syncKeys);
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI SetKeyboardState(LPBYTE state)
{
    if (!state) return FailWith(ERROR_NOACCESS, FALSE);
    // The thread's copy takes every byte as given, whereas the host's table below takes only the
    // toggles and keeps its down bits, since the physical keys have not moved.
    std::memcpy(g_syncKeys, state, sizeof g_syncKeys);
    // The toggles (Insert, Caps Lock, Num Lock) the program sets hold for
    // the keys still to come as well.
    for (int i = 0; i < 256; ++i) g_keys[i] = static_cast<BYTE>((g_keys[i] & 0x80) | (state[i] & 0x01));
    return TRUE;
}

QV_EXTERN_C UINT WINAPI MapVirtualKeyW(UINT code, UINT mapType)
{
    switch (mapType) {
    case MAPVK_VK_TO_VSC: return qvplatform::ScanCodeOfKey(code);
    case MAPVK_VSC_TO_VK:
        for (const ScanCode& s : kScanCodes) {
            if (s.scan == code && !s.extended && s.vk != VK_SHIFT && s.vk != VK_CONTROL &&
                s.vk != VK_MENU) {
                return s.vk;
            }
        }
        return 0;
    // Letters come back as capitals and the keys of kShiftedKeys as their unshifted character;
    // others, the numeric keypad among them, give 0.
    case MAPVK_VK_TO_CHAR:
        if (code >= 'A' && code <= 'Z') return code;
        for (const Shifted& s : kShiftedKeys) {
            if (s.vk == code) return s.plain;
        }
        return 0;
    default: return 0;
    }
}
