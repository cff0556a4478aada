// The "msctls_updown32" class: a pair of arrows that step a position within
// a range, optionally shown as a number in a buddy window. Each step is
// offered to the parent first (UDN_DELTAPOS: a non-zero answer cancels it),
// then announced with WM_VSCROLL (WM_HSCROLL for the horizontal kind).
// Holding an arrow repeats the step, by the increment of the acceleration
// entry reached by the time held. A number typed into the buddy stays as
// typed, in the range or not, until an arrow moves it.
#include "platform/comctl/control_common.h"
#include "platform/core.h"
#include "platform/user/control_state.h"
#include "platform/user/message_relay.h"
#include "platform/user/window_store.h"

#include <algorithm>
#include <vector>

namespace {

// Routes every message of the arrow control through UpDownProc to small helpers that work on one
// UpDownState per window. Mouse presses, timer ticks and arrow keys, its own or relayed from the
// buddy, all end in Step, which reads the current position, asks the parent, stores the result,
// rewrites the buddy and announces it. The buddy's text counts as input too: CurrentPosition reads
// it back into the state before a step or a position query. Notifications and text changes can run
// foreign code that destroys the window, so Step and MouseDown check that it still exists before
// going on. WM_NCDESTROY drops the state last.
enum Arrow
{
    kNone = 0,
    kUp = 1,
    kDown = 2
};

// The two ends may stand in either order, so range checks go through Low and High and not through
// the fields directly.
struct UpDownState
{
    int lower = 100; // a new control runs from 100 down to 0
    int upper = 0;
    int position = 0;
    HWND buddy = nullptr;
    // Kept in ascending order of nSec by SetAccel, because IncrementNow takes the last entry whose
    // time has been reached.
    std::vector<UDACCEL> accels{{0, 1}, {2, 5}, {5, 20}};
    int base = 10;
    // Set by the mouse only; key steps leave it at kNone. It tells Repeat whether to go on and
    // EndPress whether there is a press to end.
    Arrow pressed = kNone;
    // Tick count at the start of a mouse press or of a fresh key press; the time held is measured
    // from here.
    DWORD pressedAt = 0;
};

qvplatform::ControlState<UpDownState> g_updowns;

UpDownState& StateOf(HWND updown)
{
    return g_updowns.Of(updown);
}

constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kFirstRepeatMs = 400; // from the press to the first repeat
constexpr UINT kRepeatMs = 100;

LONG StyleOf(HWND updown)
{
    return GetWindowLongW(updown, GWL_STYLE);
}
bool Horizontal(HWND updown)
{
    return (StyleOf(updown) & UDS_HORZ) != 0;
}

int Low(const UpDownState& s)
{
    return std::min(s.lower, s.upper);
}
int High(const UpDownState& s)
{
    return std::max(s.lower, s.upper);
}

std::u16string ThousandsSeparator()
{
    WCHAR separator[8] = {};
    // A failed locale query falls back to a comma, so grouping and parsing still agree on one
    // separator.
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, 8) <= 0) return u",";
    return separator;
}

std::u16string FormatPosition(HWND updown, int value)
{
    const UpDownState& s = StateOf(updown);
    if (s.base == 16) {
        static const char16_t kDigits[] = u"0123456789ABCDEF";
        std::u16string hex;
        auto v = static_cast<unsigned>(value);
        // The loop body runs once before the test, so zero still yields a digit: 0x0.
        do {
            hex.insert(hex.begin(), kDigits[v % 16]);
            v /= 16;
        } while (v);
        return u"0x" + hex;
    }
    const bool negative = value < 0;
    // Widened before the sign is turned, because the magnitude of the lowest int, 2147483648, does
    // not fit in an int.
    auto magnitude =
        static_cast<unsigned long long>(negative ? -static_cast<long long>(value) : value);
    std::u16string digits;
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude);
    if (!(StyleOf(updown) & UDS_NOTHOUSANDS)) {
        const std::u16string separator = ThousandsSeparator();
        // Works from the right, so an insertion never shifts the places still to come. 1234567 has
        // 7 digits: the first separator goes in at 4, the next at 1, giving 1,234,567 where the
        // separator is a comma.
        for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
            digits.insert(static_cast<size_t>(at), separator);
    }
    return negative ? u"-" + digits : digits;
}

// The buddy's text as a number, thousands separators and blanks aside.
bool ParseBuddy(HWND updown, int& value)
{
    const UpDownState& s = StateOf(updown);
    WCHAR text[64] = {};
    GetWindowTextW(s.buddy, text, 64);
    std::u16string t(text);
    const std::u16string separator = ThousandsSeparator();
    std::u16string digits;
    // Drops every character that occurs in the separator, wherever it stands; the grouping itself
    // is not checked, so with a comma "1,2,34" reads as 1234.
    for (char16_t c : t)
        if (c != u' ' && separator.find(c) == std::u16string::npos) digits.push_back(c);
    size_t at = 0;
    bool negative = false;
    if (at < digits.size() && (digits[at] == u'-' || digits[at] == u'+'))
        negative = digits[at++] == u'-';
    int base = s.base;
    // The prefix is optional in base 16: "0x1F" and "1F" both give 31. A bare "0x" is skipped
    // whole and then refused by the test below for having no digits.
    if (base == 16 && digits.size() > at + 1 && digits[at] == u'0' &&
        (digits[at + 1] == u'x' || digits[at + 1] == u'X'))
        at += 2;
    // Empty text or a lone sign is no number. On each false answer the caller's value is left
    // untouched.
    if (at >= digits.size()) return false;
    long long v = 0;
    for (; at < digits.size(); ++at) {
        const char16_t c = digits[at];
        int d = -1;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        if (d < 0) return false;
        v = v * base + d;
        // Tested after each digit, so v stays small enough that the next multiplication cannot
        // overflow, however many digits follow.
        if (v > 0x7FFFFFFF) return false;
    }
    value = static_cast<int>(negative ? -v : v);
    return true;
}

// The buddy's handle stays in the state after that window is gone, hence the IsWindow test besides
// the style.
bool HasNumberBuddy(HWND updown)
{
    return (StyleOf(updown) & UDS_SETBUDDYINT) && IsWindow(StateOf(updown).buddy);
}

void ShowInBuddy(HWND updown)
{
    if (!HasNumberBuddy(updown)) return;
    const std::u16string text = FormatPosition(updown, StateOf(updown).position);
    // Setting the text sends a message to the buddy, whose handlers run before this returns; Step
    // therefore checks the control again afterwards.
    SetWindowTextW(StateOf(updown).buddy, text.c_str());
}

// The current position: the buddy's number when it holds one inside the
// range, else the one last set. `error` tells that the buddy did not give
// a usable number.
int CurrentPosition(HWND updown, bool& error)
{
    UpDownState& s = StateOf(updown);
    error = false;
    if (!HasNumberBuddy(updown)) return s.position;
    int value = 0;
    // With a range of 0 to 100 and a stored position of 40, a buddy text of "250" or "abc" sets
    // the error and answers 40.
    if (!ParseBuddy(updown, value) || value < Low(s) || value > High(s)) {
        error = true;
        return s.position;
    }
    // Reading also stores: a usable typed number becomes the position that later steps and
    // messages start from.
    s.position = value;
    return value;
}

// std::clamp needs its bounds in order, which Low and High provide even for a range that runs
// downwards.
int Clamp(const UpDownState& s, int value)
{
    return std::clamp(value, Low(s), High(s));
}

// Answers the position stored before the change. The parent is not notified; only Step and
// EndPress or the buddy's keys send scroll messages.
LRESULT SetPosition(HWND updown, int value)
{
    UpDownState& s = StateOf(updown);
    const int old = s.position;
    s.position = Clamp(s, value);
    ShowInBuddy(updown);
    return old;
}

LRESULT GetPosition16(HWND updown)
{
    bool error = false;
    const int value = CurrentPosition(updown, error);
    // The position fills the low word, cut to 16 bits, and the error flag the high word.
    return MAKELONG(static_cast<WORD>(value), error ? 1 : 0);
}

LRESULT GetPosition32(HWND updown, LPARAM lParam)
{
    bool error = false;
    const int value = CurrentPosition(updown, error);
    if (auto* out = reinterpret_cast<BOOL*>(lParam)) *out = error ? TRUE : FALSE;
    return value;
}

// Takes the ends in either order and leaves the position and the buddy's text alone, so the
// position may lie outside the new range until it is next set or stepped.
LRESULT SetRange(HWND updown, int lower, int upper)
{
    UpDownState& s = StateOf(updown);
    s.lower = lower;
    s.upper = upper;
    return 0;
}

LRESULT GetRange32(HWND updown, WPARAM wParam, LPARAM lParam)
{
    const UpDownState& s = StateOf(updown);
    if (auto* lower = reinterpret_cast<int*>(wParam)) *lower = s.lower;
    if (auto* upper = reinterpret_cast<int*>(lParam)) *upper = s.upper;
    return 0;
}

LRESULT SetAccel(HWND updown, WPARAM count, LPARAM lParam)
{
    const auto* in = reinterpret_cast<const UDACCEL*>(lParam);
    if (!in || count == 0) return FALSE;
    std::vector<UDACCEL> accels(in, in + count);
    // The sort is stable, so of entries with equal times the one given last stays last, and that
    // is the one IncrementNow picks.
    std::stable_sort(accels.begin(), accels.end(),
                     [](const UDACCEL& a, const UDACCEL& b) { return a.nSec < b.nSec; });
    StateOf(updown).accels = accels;
    return TRUE;
}

LRESULT GetAccel(HWND updown, WPARAM count, LPARAM lParam)
{
    const UpDownState& s = StateOf(updown);
    // Copies no more than the caller has room for, but answers the full number of entries held.
    if (auto* out = reinterpret_cast<UDACCEL*>(lParam))
        std::copy_n(s.accels.begin(), std::min<size_t>(count, s.accels.size()), out);
    return static_cast<LRESULT>(s.accels.size());
}

LRESULT SetBase(HWND updown, WPARAM base)
{
    // Another base is refused with 0, which cannot be mistaken for an old base, and nothing
    // changes.
    if (base != 10 && base != 16) return 0;
    UpDownState& s = StateOf(updown);
    const int old = s.base;
    s.base = static_cast<int>(base);
    ShowInBuddy(updown);
    return old;
}

// Puts the control beside its buddy when an alignment style asks for it,
// taking its width out of the buddy's.
void AlignWithBuddy(HWND updown)
{
    const LONG style = StyleOf(updown);
    HWND buddy = StateOf(updown).buddy;
    if (!IsWindow(buddy) || !(style & (UDS_ALIGNLEFT | UDS_ALIGNRIGHT))) return;
    HWND parent = GetParent(updown);
    RECT b, own;
    GetWindowRect(buddy, &b);
    GetWindowRect(updown, &own);
    // GetWindowRect gives screen coordinates, while SetWindowPos places a child in its parent's
    // client coordinates.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&b), 2);
    int width = own.right - own.left;
    // A control created without a width takes that of a vertical scroll bar.
    if (width <= 0) width = GetSystemMetrics(SM_CXVSCROLL);
    const int height = b.bottom - b.top;
    // Right wins when both styles are set. A buddy from 10 to 110 and a width of 17 leave the
    // buddy 10 to 93 and put the arrows at 93 to 110; on the left, the arrows take 10 to 27 and
    // the buddy starts at 27.
    if (style & UDS_ALIGNRIGHT) {
        SetWindowPos(buddy, nullptr, b.left, b.top, b.right - b.left - width, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(updown, nullptr, b.right - width, b.top, width, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        SetWindowPos(buddy, nullptr, b.left + width, b.top, b.right - b.left - width, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(updown, nullptr, b.left, b.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Declared ahead because SetBuddy registers it, while its body needs ArrowKey and Step from
// further down.
bool BuddyKeys(HWND updown, const MSG& message);

LRESULT SetBuddy(HWND updown, WPARAM buddy)
{
    UpDownState& s = StateOf(updown);
    HWND old = s.buddy;
    // Done while the old handle is still at hand, so that the former buddy's keys stop working
    // these arrows.
    if (old) qvplatform::RemoveMessageRelay(old, updown);
    s.buddy = reinterpret_cast<HWND>(buddy);
    AlignWithBuddy(updown);
    // With UDS_ARROWKEYS the buddy's up and down keys work the arrows.
    if (IsWindow(s.buddy) && (StyleOf(updown) & UDS_ARROWKEYS))
        qvplatform::AddMessageRelay(s.buddy, updown, &BuddyKeys);
    return reinterpret_cast<LRESULT>(old);
}

UINT IncrementNow(HWND updown)
{
    const UpDownState& s = StateOf(updown);
    // Unsigned subtraction stays right when the tick count wraps past zero between the press and
    // now.
    const DWORD held = GetTickCount() - s.pressedAt;
    UINT increment = s.accels.empty() ? 1 : s.accels.front().nInc;
    // Runs through without stopping early, so the last entry reached wins. With the default
    // entries, 2500 ms held gives 5 and 5000 ms gives 20. Before the first entry's time, that
    // entry's increment already applies.
    for (const UDACCEL& a : s.accels)
        if (held >= a.nSec * 1000u) increment = a.nInc;
    return increment;
}

// One step of the pressed arrow. Stops touching the control once a
// notification has destroyed it.
void Step(HWND updown, Arrow arrow)
{
    auto hold = g_updowns.Hold(updown);
    if (!hold) return;
    bool error = false;
    const int current = CurrentPosition(updown, error);
    const int increment = static_cast<int>(IncrementNow(updown));
    // The up (right) arrow moves towards the upper end, whichever way the
    // range runs.
    const int toward = hold->upper >= hold->lower ? 1 : -1;
    NMUPDOWN change{};
    change.iPos = current;
    change.iDelta = (arrow == kUp ? toward : -toward) * increment;
    const LRESULT cancelled = qvplatform::comctl::Notify(updown, UDN_DELTAPOS, &change.hdr);
    if (!g_updowns.Alive(updown) || cancelled) return;
    // Uses iDelta as it stands after the notification, so a parent may alter the step as well as
    // cancel it. The sum is made in 64 bits, since it could exceed an int.
    long long wanted = static_cast<long long>(current) + change.iDelta;
    const int low = Low(*hold), high = High(*hold);
    if (wanted < low || wanted > high) {
        // Between 0 and 100, a step of 5 from 98 wants 103: with UDS_WRAP it lands on 0, without
        // it on 100. A position already outside the range is brought to the nearest end instead of
        // wrapping.
        if ((StyleOf(updown) & UDS_WRAP) && current >= low && current <= high)
            wanted = wanted < low ? high : low;
        else
            wanted = std::clamp<long long>(wanted, low, high);
    }
    hold->position = static_cast<int>(wanted);
    ShowInBuddy(updown);
    if (!g_updowns.Alive(updown)) return;
    // Only the low 16 bits of the position fit in this message; for larger ranges the parent can
    // ask with UDM_GETPOS32.
    SendMessageW(GetParent(updown), Horizontal(updown) ? WM_HSCROLL : WM_VSCROLL,
                 MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(hold->position)),
                 reinterpret_cast<LPARAM>(updown));
}

// The arrow under a client point: the upper (right) half is the up arrow.
Arrow ArrowAt(HWND updown, POINT at)
{
    RECT client;
    GetClientRect(updown, &client);
    // While the mouse is captured the pointer may be outside the client area; that counts as no
    // arrow.
    if (at.x < 0 || at.y < 0 || at.x >= client.right || at.y >= client.bottom) return kNone;
    if (Horizontal(updown)) return at.x >= client.right / 2 ? kUp : kDown;
    return at.y < client.bottom / 2 ? kUp : kDown;
}

// Splits the client area at the same middle as ArrowAt, so what is drawn as an arrow is also what
// reacts to the click.
RECT ArrowRect(HWND updown, Arrow arrow)
{
    RECT client;
    GetClientRect(updown, &client);
    RECT r = client;
    if (Horizontal(updown)) {
        if (arrow == kUp)
            r.left = client.right / 2;
        else
            r.right = client.right / 2;
    } else {
        if (arrow == kUp)
            r.bottom = client.bottom / 2;
        else
            r.top = client.bottom / 2;
    }
    return r;
}

LRESULT MouseDown(HWND updown, LPARAM lParam)
{
    const Arrow arrow = ArrowAt(updown, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    if (arrow == kNone || !IsWindowEnabled(updown)) return 0;
    UpDownState& s = StateOf(updown);
    // The press is recorded before the calls below, because capture, focus and the step can all
    // send messages that come back to this control.
    s.pressed = arrow;
    s.pressedAt = GetTickCount();
    SetCapture(updown);
    if (IsWindow(s.buddy) && GetFocus() != s.buddy) SetFocus(s.buddy);
    InvalidateRect(updown, nullptr, FALSE);
    Step(updown, arrow);
    // The step may have destroyed the window or ended the press, for instance when the parent took
    // the capture; starting the timer then would repeat an arrow nobody holds.
    if (IsWindow(updown) && StateOf(updown).pressed != kNone)
        SetTimer(updown, kRepeatTimer, kFirstRepeatMs, nullptr);
    return 0;
}

void EndPress(HWND updown)
{
    UpDownState& s = StateOf(updown);
    if (s.pressed == kNone) return;
    // Cleared before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED, which enters
    // this function again and must find nothing left to end. So SB_ENDSCROLL goes out once for
    // each press.
    s.pressed = kNone;
    KillTimer(updown, kRepeatTimer);
    // When the capture has already passed to another window, it is left there.
    if (GetCapture() == updown) ReleaseCapture();
    InvalidateRect(updown, nullptr, FALSE);
    SendMessageW(GetParent(updown), Horizontal(updown) ? WM_HSCROLL : WM_VSCROLL,
                 MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(s.position)),
                 reinterpret_cast<LPARAM>(updown));
}

LRESULT Repeat(HWND updown, WPARAM id)
{
    if (id != kRepeatTimer) return 0;
    UpDownState& s = StateOf(updown);
    if (s.pressed == kNone) {
        KillTimer(updown, kRepeatTimer);
        return 0;
    }
    // Setting the same timer again replaces the long first delay with the short one. It comes
    // before the step, after which the window may be gone.
    SetTimer(updown, kRepeatTimer, kRepeatMs, nullptr);
    // Only while the pointer stays on the arrow that was pressed.
    POINT at;
    GetCursorPos(&at);
    ScreenToClient(updown, &at);
    // With the pointer elsewhere the steps pause, but the timer and the time held run on, so
    // coming back resumes at the increment reached by then.
    if (ArrowAt(updown, at) == s.pressed) Step(updown, s.pressed);
    return 0;
}

// A key of the arrows: a step for each press and each repeat of a held key,
// speeding up with the time held. Answers false for other keys.
bool ArrowKey(HWND updown, WPARAM key, LPARAM lParam)
{
    const bool up = key == (Horizontal(updown) ? VK_RIGHT : VK_UP);
    const bool down = key == (Horizontal(updown) ? VK_LEFT : VK_DOWN);
    if (!up && !down) return false;
    // Bit 30 tells that the key was already down. Only a fresh press restarts the clock, so a held
    // key moves through the acceleration entries.
    const bool repeat = (lParam & (1L << 30)) != 0;
    if (!repeat) StateOf(updown).pressedAt = GetTickCount();
    // The keyboard's own repeat drives the further steps; no timer is started and the arrow is not
    // drawn pushed.
    Step(updown, up ? kUp : kDown);
    return true;
}

LRESULT KeyDown(HWND updown, WPARAM key, LPARAM lParam)
{
    if (!ArrowKey(updown, key, lParam)) return DefWindowProcW(updown, WM_KEYDOWN, key, lParam);
    return 0;
}

bool BuddyKeys(HWND updown, const MSG& message)
{
    // A disabled control leaves the keys to the buddy.
    if (!IsWindowEnabled(updown)) return false;
    if (message.message == WM_KEYDOWN) return ArrowKey(updown, message.wParam, message.lParam);
    if (message.message != WM_KEYUP) return false;
    const WPARAM key = message.wParam;
    if (key != VK_UP && key != VK_DOWN && key != VK_LEFT && key != VK_RIGHT) return false;
    // The release of the key closes the series of steps with the same message that EndPress sends
    // for the mouse.
    SendMessageW(GetParent(updown), Horizontal(updown) ? WM_HSCROLL : WM_VSCROLL,
                 MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(StateOf(updown).position)),
                 reinterpret_cast<LPARAM>(updown));
    return true;
}

LRESULT Paint(HWND updown)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(updown, &ps);
    if (!dc) return 0;
    const UpDownState& s = StateOf(updown);
    const UINT inactive = IsWindowEnabled(updown) ? 0u : DFCS_INACTIVE;
    const bool horizontal = Horizontal(updown);
    for (Arrow arrow : {kUp, kDown}) {
        RECT r = ArrowRect(updown, arrow);
        UINT kind = horizontal ? (arrow == kUp ? DFCS_SCROLLRIGHT : DFCS_SCROLLLEFT)
                               : (arrow == kUp ? DFCS_SCROLLUP : DFCS_SCROLLDOWN);
        DrawFrameControl(dc, &r, DFC_SCROLL,
                         kind | inactive | (s.pressed == arrow ? DFCS_PUSHED : 0u));
    }
    EndPaint(updown, &ps);
    return 0;
}

// The buddy is the sibling just before this control in the Z order. With no such window, SetBuddy
// gets null and the control simply has none.
LRESULT Created(HWND updown)
{
    if (StyleOf(updown) & UDS_AUTOBUDDY)
        SetBuddy(updown, reinterpret_cast<WPARAM>(GetWindow(updown, GW_HWNDPREV)));
    return 0;
}

LRESULT Forget(HWND updown, WPARAM wParam, LPARAM lParam)
{
    KillTimer(updown, kRepeatTimer);
    // The relay goes before the state, since the state holds the buddy's handle, and the buddy may
    // outlive this control.
    if (HWND buddy = StateOf(updown).buddy) qvplatform::RemoveMessageRelay(buddy, updown);
    g_updowns.Forget(updown);
    return DefWindowProcW(updown, WM_NCDESTROY, wParam, lParam);
}

LRESULT CALLBACK UpDownProc(HWND updown, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // The 16-bit form packs the upper end in the low word and the lower end in the high word. The
    // casts to SHORT keep negative ends: 0xFFF6 becomes -10.
    case UDM_SETRANGE:
        return SetRange(updown, static_cast<SHORT>(HIWORD(lParam)),
                        static_cast<SHORT>(LOWORD(lParam)));
    case UDM_GETRANGE:
        return MAKELONG(static_cast<WORD>(StateOf(updown).upper),
                        static_cast<WORD>(StateOf(updown).lower));
    case UDM_SETRANGE32:
        return SetRange(updown, static_cast<int>(wParam), static_cast<int>(lParam));
    case UDM_GETRANGE32: return GetRange32(updown, wParam, lParam);
    case UDM_SETPOS: return SetPosition(updown, static_cast<SHORT>(LOWORD(lParam)));
    case UDM_GETPOS: return GetPosition16(updown);
    case UDM_SETPOS32: return SetPosition(updown, static_cast<int>(lParam));
    case UDM_GETPOS32: return GetPosition32(updown, lParam);
    case UDM_SETBUDDY: return SetBuddy(updown, wParam);
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(StateOf(updown).buddy);
    case UDM_SETACCEL: return SetAccel(updown, wParam, lParam);
    case UDM_GETACCEL: return GetAccel(updown, wParam, lParam);
    case UDM_SETBASE: return SetBase(updown, wParam);
    case UDM_GETBASE: return StateOf(updown).base;
    case WM_CREATE: return Created(updown);
    // The second click of a quick pair counts as a press too, so rapid clicking loses no steps.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return MouseDown(updown, lParam);
    case WM_LBUTTONUP: EndPress(updown); return 0;
    case WM_CAPTURECHANGED: EndPress(updown); return 0;
    case WM_TIMER: return Repeat(updown, wParam);
    case WM_KEYDOWN: return KeyDown(updown, wParam, lParam);
    // Asks a dialog to hand over the arrow keys, which it would otherwise use to move the focus.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_ENABLE: InvalidateRect(updown, nullptr, FALSE); return 0;
    // No erasing is needed, because the two arrows drawn by Paint cover the client area between
    // them.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return Paint(updown);
    case WM_NCDESTROY: return Forget(updown, wParam, lParam);
    default: return DefWindowProcW(updown, message, wParam, lParam);
    }
}

void RegisterUpDownClass()
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // Both arrows depend on the client size, so a change of width or height repaints the whole
    // control.
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = UpDownProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = UPDOWN_CLASSW;
    qvplatform::RegisterSystemClass(wc, 0);
}

// Exists for its initializer, which hands over the registration function during static
// initialization; its value is not read here.
[[maybe_unused]] const bool g_registered = qvplatform::AddSystemClassProvider(&RegisterUpDownClass);

} // namespace
