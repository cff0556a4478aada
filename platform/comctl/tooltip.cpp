// The "tooltips_class32" class: a popup that shows a tool's text when the
// pointer has rested on the tool for the initial delay, and hides when the
// pointer leaves it, a button is pressed or the show time runs out. A tool
// is a window (TTF_IDISHWND) or a rectangle of one; with TTF_SUBCLASS the
// tooltip watches the tool's mouse messages itself, otherwise its owner
// relays them (TTM_RELAYEVENT). A tool whose text is LPSTR_TEXTCALLBACKW
// asks its window for the text at each showing (TTN_GETDISPINFOW). All
// delays run on the layer's clock. The balloon style is drawn as the plain
// box: the program draws its own balloons.
#include "platform/comctl/control_common.h"
#include "platform/resources.h"
#include "platform/user/control_state.h"
#include "platform/user/message_relay.h"
#include "platform/user/mouse_tracking.h"
#include "platform/user/window_store.h"

#include <algorithm>
#include <vector>

namespace {

// Runs a small state machine over a list of tools. Mouse messages go through Relay and ToolAt to
// PointerAt, which notes the tool as current and starts the show and watch timers. If the pointer
// is still on that tool when the show timer fires, Show fetches the text, sizes and places the
// window and starts the pop timer; Hide takes the tip down, and Cancel also forgets the tool.
// Notifications to the tool's window run that window's code, which may destroy the tooltip or
// change its tools, so much of the code after such a call checks the window and looks the state up
// again.
struct Tool
{
    UINT flags = 0;
    HWND window = nullptr; // the owner: the window the tool lies in, told of what happens
    UINT_PTR id = 0;       // the tool's window with TTF_IDISHWND
    RECT rect{};
    HINSTANCE instance = nullptr;
    std::u16string text;
    bool callback = false;
    UINT stringId = 0; // a text of the instance's string table
    LPARAM param = 0;
};

struct TooltipState
{
    std::vector<Tool> tools;
    bool active = true;
    // An index into tools, or -1. It is set as soon as the wait begins and survives Hide, so a set
    // value does not mean that a tip is visible; shown says that. DeleteTool moves it down when an
    // earlier tool goes.
    int current = -1; // the tool under the pointer
    bool shown = false;
    bool suppressed = false; // a click hid the tip: no more until the pointer leaves the tool
    bool tracking = false;   // a TTF_TRACK tool shown where its owner says
    POINT trackAt{0, 0};
    UINT initial = 0, autopop = 0, reshow = 0; // 0: from the double-click time
    int maxWidth = -1;
    COLORREF textColour = CLR_DEFAULT;
    COLORREF backColour = CLR_DEFAULT;
    HFONT font = nullptr;
    // The text after Displayed has shortened it. Paint and TrackPosition use this copy, so a
    // callback tool is not asked again for a repaint or a move.
    std::u16string showing;
    bool rightToLeft = false; // the tool shown reads right to left
};

qvplatform::ControlState<TooltipState> g_tips;

TooltipState& StateOf(HWND tip)
{
    return g_tips.Of(tip);
}

constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;
constexpr UINT_PTR kWatchTimer = 3;
constexpr UINT kWatchMs = 100; // how often a waiting or shown tip looks where the pointer is
constexpr int kMargin = 3;

UINT DelayOf(const TooltipState& s, int which)
{
    // With a double-click time of 500 ms the defaults are 500 ms before showing, 5000 ms on the
    // screen and 100 ms when moving from one shown tool to the next.
    const UINT base = GetDoubleClickTime();
    switch (which) {
    case TTDT_INITIAL: return s.initial ? s.initial : base;
    case TTDT_AUTOPOP: return s.autopop ? s.autopop : base * 10;
    case TTDT_RESHOW: return s.reshow ? s.reshow : base / 5;
    default: return base;
    }
}

bool ValidSize(const TOOLINFOW* ti)
{
    // Callers built against different header versions pass records of different sizes, and cbSize
    // tells them apart. It has to be checked before other fields are used; lParam exists from the
    // second size on, which is what HasParam tests.
    return ti && (ti->cbSize == TTTOOLINFOW_V1_SIZE || ti->cbSize == TTTOOLINFOW_V2_SIZE ||
                  ti->cbSize == TTTOOLINFOW_V3_SIZE);
}

bool HasParam(const TOOLINFOW* ti)
{
    return ti->cbSize >= TTTOOLINFOW_V2_SIZE;
}

HWND WatchedWindow(const Tool& t)
{
    return (t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) : t.window;
}

int FindTool(HWND tip, HWND window, UINT_PTR id)
{
    const TooltipState& s = StateOf(tip);
    // The pair of window and id names a tool. AddTool replaces a tool with the same pair, so the
    // first match is the one meant.
    for (size_t i = 0; i < s.tools.size(); ++i)
        if (s.tools[i].window == window && s.tools[i].id == id) return static_cast<int>(i);
    return -1;
}

int FindTool(HWND tip, const TOOLINFOW* ti)
{
    // A null or wrongly sized record gives -1, so callers that get an index of 0 or more may go on
    // to read the record.
    return ValidSize(ti) ? FindTool(tip, ti->hwnd, ti->uId) : -1;
}

void SetText(Tool& t, LPCWSTR text)
{
    // Clearing the three forms first leaves at most one of them set: a callback, a string id or a
    // text of its own. The callback value is tested before the others because it is a marker and
    // must not be read as a pointer.
    t.callback = false;
    t.stringId = 0;
    t.text.clear();
    if (text == LPSTR_TEXTCALLBACKW) {
        t.callback = true;
    } else if (text && IS_INTRESOURCE(text)) {
        t.stringId = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text));
    } else if (text) {
        t.text = text;
        if (t.text.size() > QV_TOOLTIP_TEXT_MAX) t.text.resize(QV_TOOLTIP_TEXT_MAX);
    }
}

void TakeInfo(Tool& t, const TOOLINFOW& ti)
{
    t.flags = ti.uFlags;
    t.window = ti.hwnd;
    t.id = ti.uId;
    t.rect = ti.rect;
    t.instance = ti.hinst;
    SetText(t, ti.lpszText);
    // A record of the first size leaves param as it was: 0 for a new tool, the earlier value in
    // SetToolInfo.
    if (HasParam(&ti)) t.param = ti.lParam;
}

void GiveInfo(const Tool& t, TOOLINFOW& ti)
{
    ti.uFlags = t.flags;
    ti.hwnd = t.window;
    ti.uId = t.id;
    ti.rect = t.rect;
    ti.hinst = t.instance;
    if (t.callback)
        ti.lpszText = LPSTR_TEXTCALLBACKW;
    else if (t.stringId)
        ti.lpszText = MAKEINTRESOURCEW(t.stringId);
    if (HasParam(&ti)) ti.lParam = t.param;
}

bool Relay(HWND tip, const MSG& message);

void Watch(HWND tip, const Tool& t)
{
    if (t.flags & TTF_SUBCLASS) qvplatform::AddMessageRelay(WatchedWindow(t), tip, &Relay);
}

void Unwatch(HWND tip, const Tool& t)
{
    if (!(t.flags & TTF_SUBCLASS)) return;
    const HWND watched = WatchedWindow(t);
    // Tools that lie in the same window share its relay, so it is removed just when no other
    // subclassing tool needs it. The tool itself is skipped by address, so t must be the element
    // in the list, not a copy, and the call must come before that element is overwritten or
    // erased.
    for (const Tool& other : StateOf(tip).tools)
        if (&other != &t && (other.flags & TTF_SUBCLASS) && WatchedWindow(other) == watched) return;
    qvplatform::RemoveMessageRelay(watched, tip);
}

void Hide(HWND tip)
{
    TooltipState& s = StateOf(tip);
    // Both timers stop even if no tip is up, since this also ends a wait. current is left set:
    // PointerAt then finds the pointer on the same tool and does not start again, so a tip that
    // ran out stays away until the pointer leaves.
    KillTimer(tip, kShowTimer);
    KillTimer(tip, kPopTimer);
    if (!s.shown) return;
    // Cleared before TTN_POP goes out, so a handler that calls back finds the tip already hidden.
    s.shown = false;
    s.tracking = false;
    ShowWindow(tip, SW_HIDE);
    if (s.current >= 0 && s.current < static_cast<int>(s.tools.size())) {
        const Tool& t = s.tools[static_cast<size_t>(s.current)];
        NMHDR header{tip, t.id, TTN_POP};
        SendMessageW(t.window, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&header));
    }
}

// Stops waiting for or showing the current tool.
void Cancel(HWND tip)
{
    Hide(tip);
    // TTN_POP may have led the owner to destroy the tooltip, and then there is no state left to
    // reset.
    if (!IsWindow(tip)) return;
    TooltipState& s = StateOf(tip);
    s.current = -1;
    s.suppressed = false;
    KillTimer(tip, kWatchTimer);
}

// The text the user sees: without mnemonic marks and cut at a tab, unless
// the tooltip is told to take it as it stands.
std::u16string Displayed(HWND tip, std::u16string text)
{
    if (GetWindowLongW(tip, GWL_STYLE) & TTS_NOPREFIX) return text;
    std::u16string out;
    // "&Save\tCtrl+S" becomes "Save" and "A&&B" becomes "A&B", because the unit after a mark is
    // taken as it is. A mark at the very end has nothing to apply to and is kept.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\t') break;
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        out.push_back(text[i]);
    }
    return out;
}

std::u16string BoundedText(LPCWSTR text, size_t capacity)
{
    std::u16string out;
    for (size_t i = 0; i < capacity && text[i]; ++i)
        out.push_back(text[i]);
    return out;
}

std::u16string LoadedString(HINSTANCE instance, UINT id)
{
    WCHAR buffer[QV_TOOLTIP_TEXT_MAX + 1] = {};
    const int n = LoadStringW(instance, id, buffer, QV_TOOLTIP_TEXT_MAX + 1);
    return n > 0 ? std::u16string(buffer, static_cast<size_t>(n)) : std::u16string();
}

// The text of a tool at this showing. A tool with a callback asks its
// window, which answers in the 80-unit field, with a pointer of its own or
// with a string id. Answers false when the tooltip was destroyed meanwhile.
bool TextOfTool(HWND tip, int index, std::u16string& text)
{
    auto hold = g_tips.Hold(tip);
    // Works on a copy, because the window's answer to the notification may add, change or delete
    // tools and so move the list's elements.
    Tool t = hold->tools[static_cast<size_t>(index)];
    if (!t.callback) {
        text = t.stringId ? LoadedString(t.instance, t.stringId) : t.text;
        return true;
    }
    NMTTDISPINFOW info{};
    info.hdr.hwndFrom = tip;
    info.hdr.idFrom = t.id;
    info.hdr.code = TTN_GETDISPINFOW;
    info.lpszText = info.szText;
    info.uFlags = static_cast<int>(t.flags & (TTF_IDISHWND | TTF_RTLREADING));
    info.lParam = t.param;
    SendMessageW(t.window, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&info));
    if (!g_tips.Alive(tip)) return false;
    // A window may fill the 80 units of the field without a terminator, so the last one is forced
    // to zero.
    info.szText[79] = u'\0';
    // The order matters: the field itself, then a string id and the callback marker, which are not
    // readable pointers, and last a real pointer. That text is read up to QV_TOOLTIP_TEXT_MAX
    // units at once, while the window's buffer is still valid.
    if (!info.lpszText || info.lpszText == info.szText)
        text = BoundedText(info.szText, 80);
    else if (IS_INTRESOURCE(info.lpszText))
        text =
            LoadedString(info.hinst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(info.lpszText)));
    else if (info.lpszText == LPSTR_TEXTCALLBACKW)
        text.clear();
    else
        text = BoundedText(info.lpszText, QV_TOOLTIP_TEXT_MAX);
    // The window asks to have its answer kept. The tool is looked up again by window and id, since
    // its index may have changed, and becomes a plain text tool that is not asked next time.
    if (info.uFlags & TTF_DI_SETITEM) {
        const int now = FindTool(tip, t.window, t.id);
        if (now >= 0) {
            Tool& kept = hold->tools[static_cast<size_t>(now)];
            kept.callback = false;
            kept.stringId = 0;
            kept.text = text;
        }
    }
    return true;
}

SIZE TipSize(HWND tip, const std::u16string& text)
{
    const TooltipState& s = StateOf(tip);
    HDC dc = GetDC(tip);
    HGDIOBJ old = SelectObject(dc, qvplatform::comctl::FontOrDefault(s.font));
    // A negative maxWidth means one line of whatever length; otherwise the text wraps at that
    // width. Paint chooses its flags by the same test, so that the text it draws fits the size
    // found here.
    RECT r{0, 0, s.maxWidth >= 0 ? s.maxWidth : 32767, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_NOPREFIX | (s.maxWidth >= 0 ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc, old);
    ReleaseDC(tip, dc);
    // Adds the margin of 3 and one unit of border on both sides, so a text of 50 by 14 gives a tip
    // of 58 by 22. Paint insets its text by the same 4 units.
    return SIZE{r.right - r.left + 2 * kMargin + 2, r.bottom - r.top + 2 * kMargin + 2};
}

POINT TipPlace(HWND tip, const Tool& t, SIZE size)
{
    const TooltipState& s = StateOf(tip);
    POINT at;
    // A tracked tip goes where its owner put it and a centred one below its tool; others go below
    // the pointer by two thirds of the cursor's height. A tool from x 100 to 200 with a tip 60
    // wide gives (300 - 60) / 2 = 120.
    if (s.tracking) {
        at = s.trackAt;
    } else if (t.flags & TTF_CENTERTIP) {
        RECT r;
        if (t.flags & TTF_IDISHWND)
            GetWindowRect(reinterpret_cast<HWND>(t.id), &r);
        else {
            r = t.rect;
            MapWindowPoints(t.window, nullptr, reinterpret_cast<POINT*>(&r), 2);
        }
        at = POINT{(r.left + r.right - size.cx) / 2, r.bottom + 2};
    } else {
        GetCursorPos(&at);
        at.y += GetSystemMetrics(SM_CYCURSOR) * 2 / 3;
    }
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN),
              screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // Moves the tip back onto the screen: 1920 wide, a 200-unit tip at x 1800 moves to 1720. The
    // outer max lets a tip larger than the screen start at 0.
    at.x = std::max(0, std::min<int>(at.x, screenWidth - size.cx));
    at.y = std::max(0, std::min<int>(at.y, screenHeight - size.cy));
    return at;
}

// Shows the current tool's tip; nothing for a tool without text.
void Show(HWND tip)
{
    TooltipState& s = StateOf(tip);
    KillTimer(tip, kShowTimer);
    if (!s.active || s.current < 0 || s.current >= static_cast<int>(s.tools.size())) return;
    std::u16string text;
    if (!TextOfTool(tip, s.current, text)) return;
    // The request for the text may have changed the tools or ended the wait, so the current tool
    // is checked anew before it is used.
    TooltipState& now = StateOf(tip);
    if (now.current < 0 || now.current >= static_cast<int>(now.tools.size())) return;
    text = Displayed(tip, text);
    if (text.empty()) {
        Hide(tip);
        return;
    }
    // A copy, since the messages sent further down may change the list while window and id are
    // still needed.
    const Tool t = now.tools[static_cast<size_t>(now.current)];
    now.showing = text;
    now.rightToLeft = (t.flags & TTF_RTLREADING) != 0;
    SetWindowTextW(tip, text.c_str());
    const SIZE size = TipSize(tip, text);
    const POINT at = TipPlace(tip, t, size);
    now.shown = true;
    SetWindowPos(tip, HWND_TOPMOST, at.x, at.y, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(tip, nullptr, TRUE);
    NMHDR header{tip, t.id, TTN_SHOW};
    SendMessageW(t.window, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&header));
    if (!IsWindow(tip)) return;
    // A tracked tip has no time limit; it stays until its owner ends it. For others, showing again
    // starts the time afresh.
    if (!StateOf(tip).tracking)
        SetTimer(tip, kPopTimer, DelayOf(StateOf(tip), TTDT_AUTOPOP), nullptr);
}

bool PointInTool(const Tool& t, HWND window, POINT client)
{
    // A window tool covers the whole client area of its window. A rectangle tool is measured in
    // the client coordinates of its owner, with the right and bottom edges outside, so adjoining
    // tools do not share a point.
    if (t.flags & TTF_IDISHWND) {
        if (window != reinterpret_cast<HWND>(t.id)) return false;
        RECT r;
        GetClientRect(window, &r);
        return client.x >= r.left && client.x < r.right && client.y >= r.top && client.y < r.bottom;
    }
    return window == t.window && client.x >= t.rect.left && client.x < t.rect.right &&
           client.y >= t.rect.top && client.y < t.rect.bottom;
}

int ToolAt(HWND tip, HWND window, POINT client)
{
    const TooltipState& s = StateOf(tip);
    // Where tools overlap, the one added first wins. TTF_TRACK tools are left out, because their
    // owner shows them through TrackActivate.
    for (size_t i = 0; i < s.tools.size(); ++i)
        if (!(s.tools[i].flags & TTF_TRACK) && PointInTool(s.tools[i], window, client))
            return static_cast<int>(i);
    return -1;
}

// The tool under the pointer now, as the layer sees the pointer.
int ToolUnderPointer(HWND tip)
{
    HWND under = qvplatform::PointerWindow();
    if (!under) return -1;
    POINT at;
    GetCursorPos(&at);
    ScreenToClient(under, &at);
    return ToolAt(tip, under, at);
}

bool MayShowFor(HWND tip, const Tool& t)
{
    // Without TTS_ALWAYSTIP a tip appears just while the top-level window that holds the tool is
    // the active one.
    if (GetWindowLongW(tip, GWL_STYLE) & TTS_ALWAYSTIP) return true;
    return GetActiveWindow() == GetAncestor(t.window, GA_ROOT);
}

void PointerAt(HWND tip, int tool)
{
    TooltipState& s = StateOf(tip);
    if (!s.active || s.tracking) return;
    if (tool < 0) {
        if (s.current >= 0) Cancel(tip);
        return;
    }
    // Moves within the same tool change nothing, so the delay runs from entering the tool rather
    // than from the last movement. This is also what keeps a tip away after a click or after its
    // time ran out.
    if (tool == s.current) return;
    if (!MayShowFor(tip, s.tools[static_cast<size_t>(tool)])) return;
    // Read before Hide clears it: a pointer coming straight from a tool whose tip was up gets the
    // shorter reshow delay.
    const bool wasShown = s.shown;
    Hide(tip);
    if (!IsWindow(tip)) return;
    TooltipState& now = StateOf(tip);
    now.current = tool;
    now.suppressed = false;
    SetTimer(tip, kShowTimer, DelayOf(now, wasShown ? TTDT_RESHOW : TTDT_INITIAL), nullptr);
    SetTimer(tip, kWatchTimer, kWatchMs, nullptr);
}

// The tooltip only looks: the tool gets every message as well.
bool Relay(HWND tip, const MSG& message)
{
    switch (message.message) {
    case WM_MOUSEMOVE: {
        const POINT client{GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)};
        PointerAt(tip, ToolAt(tip, message.hwnd, client));
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEWHEEL: {
        TooltipState& s = StateOf(tip);
        // Hide also stops a pending show timer, so a click during the wait prevents the tip as
        // well. The current tool is kept until the pointer leaves it.
        if (s.current < 0 || s.tracking) break;
        Hide(tip);
        if (IsWindow(tip)) StateOf(tip).suppressed = true;
        break;
    }
    case WM_MOUSELEAVE:
        if (!StateOf(tip).tracking) Cancel(tip);
        break;
    default: break;
    }
    return false;
}

LRESULT RelayEvent(HWND tip, LPARAM lParam)
{
    if (const auto* message = reinterpret_cast<const MSG*>(lParam)) Relay(tip, *message);
    return 0;
}

LRESULT Timer(HWND tip, WPARAM id)
{
    TooltipState& s = StateOf(tip);
    switch (id) {
    case kShowTimer:
        // A window timer repeats until it is killed, and this one should fire once per wait. The
        // pointer is looked up again because it may have left without a message.
        KillTimer(tip, kShowTimer);
        if (!s.suppressed && ToolUnderPointer(tip) == s.current) Show(tip);
        break;
    // Hide rather than Cancel: the tool remains current and the watch timer goes on, so the
    // pointer's leaving is still noticed.
    case kPopTimer: Hide(tip); break;
    case kWatchTimer:
        // The pointer may have gone where no message of the tool reports it.
        if (!s.tracking && ToolUnderPointer(tip) != s.current) Cancel(tip);
        break;
    default: break;
    }
    return 0;
}

LRESULT AddTool(HWND tip, LPARAM lParam)
{
    const auto* ti = reinterpret_cast<const TOOLINFOW*>(lParam);
    if (!ValidSize(ti)) return FALSE;
    const int existing = FindTool(tip, ti);
    Tool t;
    TakeInfo(t, *ti);
    TooltipState& s = StateOf(tip);
    if (existing >= 0) {
        // The old entry's relay goes first, as the new record may lack TTF_SUBCLASS and then needs
        // none. After the overwrite the old flags would be lost.
        Unwatch(tip, s.tools[static_cast<size_t>(existing)]);
        s.tools[static_cast<size_t>(existing)] = t;
    } else {
        s.tools.push_back(t);
    }
    Watch(tip, t);
    return TRUE;
}

LRESULT DeleteTool(HWND tip, LPARAM lParam)
{
    const int index = FindTool(tip, reinterpret_cast<const TOOLINFOW*>(lParam));
    if (index < 0) return 0;
    TooltipState& s = StateOf(tip);
    // Cancelled while the tool is still in the list, because Hide reads its window and id for
    // TTN_POP.
    if (s.current == index) Cancel(tip);
    if (!IsWindow(tip)) return 0;
    TooltipState& now = StateOf(tip);
    Unwatch(tip, now.tools[static_cast<size_t>(index)]);
    now.tools.erase(now.tools.begin() + index);
    // Keeps naming the same tool: with tool 3 current, deleting tool 1 makes it 2. After a Cancel
    // the value is -1 and stays.
    if (now.current > index) --now.current;
    return 0;
}

LRESULT GetToolInfo(HWND tip, LPARAM lParam)
{
    auto* ti = reinterpret_cast<TOOLINFOW*>(lParam);
    const int index = FindTool(tip, ti);
    if (index < 0) return FALSE;
    GiveInfo(StateOf(tip).tools[static_cast<size_t>(index)], *ti);
    return TRUE;
}

LRESULT SetToolInfo(HWND tip, LPARAM lParam)
{
    const auto* ti = reinterpret_cast<const TOOLINFOW*>(lParam);
    const int index = FindTool(tip, ti);
    if (index < 0) return 0;
    Tool& t = StateOf(tip).tools[static_cast<size_t>(index)];
    Unwatch(tip, t);
    TakeInfo(t, *ti);
    Watch(tip, t);
    return 0;
}

LRESULT NewToolRect(HWND tip, LPARAM lParam)
{
    const auto* ti = reinterpret_cast<const TOOLINFOW*>(lParam);
    const int index = FindTool(tip, ti);
    if (index >= 0) StateOf(tip).tools[static_cast<size_t>(index)].rect = ti->rect;
    return 0;
}

LRESULT UpdateText(HWND tip, LPARAM lParam)
{
    const auto* ti = reinterpret_cast<const TOOLINFOW*>(lParam);
    const int index = FindTool(tip, ti);
    if (index < 0) return 0;
    TooltipState& s = StateOf(tip);
    Tool& t = s.tools[static_cast<size_t>(index)];
    t.instance = ti->hinst;
    SetText(t, ti->lpszText);
    // Showing again measures and places the tip for the new text, restarts its time and sends
    // TTN_SHOW once more.
    if (s.shown && s.current == index) Show(tip);
    return 0;
}

// The text of a tool into the record's buffer of `capacity` units.
LRESULT GetText(HWND tip, WPARAM capacity, LPARAM lParam)
{
    auto* ti = reinterpret_cast<TOOLINFOW*>(lParam);
    const int index = FindTool(tip, ti);
    if (index < 0 || !ti->lpszText) return 0;
    const Tool& t = StateOf(tip).tools[static_cast<size_t>(index)];
    // A callback tool gives an empty text here; its window is not asked. A capacity of 0 is taken
    // as 80 units.
    const std::u16string text = t.callback   ? std::u16string()
                                : t.stringId ? LoadedString(t.instance, t.stringId)
                                             : t.text;
    qvplatform::comctl::CopyTextOut(text, ti->lpszText, capacity ? static_cast<int>(capacity) : 80);
    return 0;
}

LRESULT EnumTools(HWND tip, WPARAM index, LPARAM lParam)
{
    auto* ti = reinterpret_cast<TOOLINFOW*>(lParam);
    const TooltipState& s = StateOf(tip);
    if (!ValidSize(ti) || index >= s.tools.size()) return FALSE;
    GiveInfo(s.tools[index], *ti);
    return TRUE;
}

LRESULT CurrentTool(HWND tip, LPARAM lParam)
{
    const TooltipState& s = StateOf(tip);
    // A tool that is still waiting for its delay does not count. A null lParam just asks whether a
    // tip is up.
    if (!s.shown || s.current < 0) return FALSE;
    if (auto* ti = reinterpret_cast<TOOLINFOW*>(lParam)) {
        if (!ValidSize(ti)) return FALSE;
        GiveInfo(s.tools[static_cast<size_t>(s.current)], *ti);
    }
    return TRUE;
}

LRESULT HitTestTool(HWND tip, LPARAM lParam)
{
    auto* info = reinterpret_cast<TTHITTESTINFOW*>(lParam);
    if (!info) return FALSE;
    const int index = ToolAt(tip, info->hwnd, info->pt);
    if (index < 0) return FALSE;
    // The hit is reported even if the inner record has no valid size; it is just not filled in
    // then.
    if (ValidSize(&info->ti)) GiveInfo(StateOf(tip).tools[static_cast<size_t>(index)], info->ti);
    return TRUE;
}

LRESULT Activate(HWND tip, WPARAM on)
{
    // Cancelled before the flag is cleared, so a visible tip does not stay behind on an inactive
    // tooltip.
    if (!on) Cancel(tip);
    if (IsWindow(tip)) StateOf(tip).active = on != 0;
    return 0;
}

LRESULT SetDelay(HWND tip, WPARAM which, LPARAM lParam)
{
    TooltipState& s = StateOf(tip);
    // The delay is a signed 16-bit value, so 32767 ms is the longest. A negative one becomes 0,
    // which DelayOf reads as a return to the default. For TTDT_AUTOMATIC, 400 gives 400, 4000 and
    // 80.
    const int value = static_cast<SHORT>(LOWORD(lParam));
    const UINT ms = value < 0 ? 0u : static_cast<UINT>(value);
    switch (which) {
    case TTDT_INITIAL: s.initial = ms; break;
    case TTDT_AUTOPOP: s.autopop = ms; break;
    case TTDT_RESHOW: s.reshow = ms; break;
    case TTDT_AUTOMATIC:
        s.initial = ms;
        s.autopop = ms * 10;
        s.reshow = ms / 5;
        break;
    default: break;
    }
    return 0;
}

LRESULT TrackActivate(HWND tip, WPARAM on, LPARAM lParam)
{
    const int index = FindTool(tip, reinterpret_cast<const TOOLINFOW*>(lParam));
    if (index < 0) return 0;
    if (!on) {
        // The tool is forgotten after Hide, which still needs current to send TTN_POP to the right
        // window.
        Hide(tip);
        if (IsWindow(tip)) StateOf(tip).current = -1;
        return 0;
    }
    TooltipState& s = StateOf(tip);
    // Both are set before Show, which takes the tool from current, while TipPlace and the pop
    // timer depend on tracking.
    s.current = index;
    s.tracking = true;
    Show(tip);
    return 0;
}

LRESULT TrackPosition(HWND tip, LPARAM lParam)
{
    TooltipState& s = StateOf(tip);
    // Stored even while nothing is shown, so an owner can set the place first and activate
    // afterwards.
    s.trackAt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (s.shown && s.tracking) {
        const SIZE size = TipSize(tip, s.showing);
        SetWindowPos(tip, HWND_TOPMOST, s.trackAt.x, s.trackAt.y, size.cx, size.cy, SWP_NOACTIVATE);
    }
    return 0;
}

LRESULT PopUp(HWND tip)
{
    TooltipState& s = StateOf(tip);
    // Shows the tip for the tool under the pointer at once, without the initial delay.
    const int tool = ToolUnderPointer(tip);
    if (tool < 0) return 0;
    s.current = tool;
    Show(tip);
    return 0;
}

LRESULT SetColour(HWND tip, COLORREF& slot, WPARAM colour)
{
    slot = static_cast<COLORREF>(colour);
    InvalidateRect(tip, nullptr, TRUE);
    return 0;
}

LRESULT Paint(HWND tip)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(tip, &ps);
    if (!dc) return 0;
    const TooltipState& s = StateOf(tip);
    RECT client;
    GetClientRect(tip, &client);
    // A brush made for a set colour belongs to this call and is deleted after use; the system's
    // brushes must not be deleted, which is why null marks that case.
    HBRUSH back = s.backColour == CLR_DEFAULT ? nullptr : CreateSolidBrush(s.backColour);
    FillRect(dc, &client, back ? back : GetSysColorBrush(COLOR_INFOBK));
    if (back) DeleteObject(back);
    FrameRect(dc, &client, GetSysColorBrush(COLOR_WINDOWFRAME));
    HGDIOBJ oldFont = SelectObject(dc, qvplatform::comctl::FontOrDefault(s.font));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, s.textColour == CLR_DEFAULT ? GetSysColor(COLOR_INFOTEXT) : s.textColour);
    RECT text{client.left + kMargin + 1, client.top + kMargin + 1, client.right - kMargin - 1,
              client.bottom - kMargin - 1};
    DrawTextW(dc, s.showing.c_str(), static_cast<int>(s.showing.size()), &text,
              DT_NOPREFIX | (s.maxWidth >= 0 ? DT_WORDBREAK : DT_SINGLELINE) |
                  (s.rightToLeft ? DT_RTLREADING : 0u));
    SelectObject(dc, oldFont);
    EndPaint(tip, &ps);
    return 0;
}

LRESULT Created(HWND tip)
{
    // A tooltip is a popup that never takes the activation nor the pointer.
    SetWindowLongW(tip, GWL_EXSTYLE,
                   GetWindowLongW(tip, GWL_EXSTYLE) | WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    StateOf(tip);
    return 0;
}

LRESULT Destroyed(HWND tip, WPARAM wParam, LPARAM lParam)
{
    // Done at WM_DESTROY, while the list still exists; Forget drops it at WM_NCDESTROY. Unlike in
    // Unwatch, it does not matter here whether tools share a window, because the whole tooltip
    // goes.
    for (const Tool& t : StateOf(tip).tools)
        if (t.flags & TTF_SUBCLASS) qvplatform::RemoveMessageRelay(WatchedWindow(t), tip);
    return DefWindowProcW(tip, WM_DESTROY, wParam, lParam);
}

LRESULT Forget(HWND tip, WPARAM wParam, LPARAM lParam)
{
    g_tips.Forget(tip);
    return DefWindowProcW(tip, WM_NCDESTROY, wParam, lParam);
}

LRESULT CALLBACK TooltipProc(HWND tip, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case TTM_ADDTOOLW: return AddTool(tip, lParam);
    case TTM_DELTOOLW: return DeleteTool(tip, lParam);
    case TTM_GETTOOLINFOW: return GetToolInfo(tip, lParam);
    case TTM_SETTOOLINFOW: return SetToolInfo(tip, lParam);
    case TTM_NEWTOOLRECTW: return NewToolRect(tip, lParam);
    case TTM_UPDATETIPTEXTW: return UpdateText(tip, lParam);
    case TTM_GETTEXTW: return GetText(tip, wParam, lParam);
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(StateOf(tip).tools.size());
    case TTM_ENUMTOOLSW: return EnumTools(tip, wParam, lParam);
    case TTM_GETCURRENTTOOLW: return CurrentTool(tip, lParam);
    case TTM_HITTESTW: return HitTestTool(tip, lParam);
    case TTM_RELAYEVENT: return RelayEvent(tip, lParam);
    case TTM_ACTIVATE: return Activate(tip, wParam);
    case TTM_SETDELAYTIME: return SetDelay(tip, wParam, lParam);
    case TTM_GETDELAYTIME:
        return static_cast<LRESULT>(DelayOf(StateOf(tip), static_cast<int>(wParam)));
    case TTM_POP: Hide(tip); return 0;
    case TTM_POPUP: return PopUp(tip);
    case TTM_UPDATE:
        if (StateOf(tip).shown) Show(tip);
        return 0;
    case TTM_TRACKACTIVATE: return TrackActivate(tip, wParam, lParam);
    case TTM_TRACKPOSITION: return TrackPosition(tip, lParam);
    case TTM_SETMAXTIPWIDTH: {
        const int old = StateOf(tip).maxWidth;
        StateOf(tip).maxWidth = static_cast<int>(lParam);
        return old;
    }
    case TTM_GETMAXTIPWIDTH: return StateOf(tip).maxWidth;
    case TTM_SETTIPBKCOLOR: return SetColour(tip, StateOf(tip).backColour, wParam);
    case TTM_SETTIPTEXTCOLOR: return SetColour(tip, StateOf(tip).textColour, wParam);
    case TTM_GETTIPBKCOLOR:
        // Answers with the colour really drawn, so a caller does not get CLR_DEFAULT back.
        return StateOf(tip).backColour == CLR_DEFAULT ? GetSysColor(COLOR_INFOBK)
                                                      : StateOf(tip).backColour;
    case TTM_GETTIPTEXTCOLOR:
        return StateOf(tip).textColour == CLR_DEFAULT ? GetSysColor(COLOR_INFOTEXT)
                                                      : StateOf(tip).textColour;
    case TTM_WINDOWFROMPOINT: {
        const auto* at = reinterpret_cast<const POINT*>(lParam);
        return at ? reinterpret_cast<LRESULT>(WindowFromPoint(*at)) : 0;
    }
    case WM_SETFONT: StateOf(tip).font = reinterpret_cast<HFONT>(wParam); return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(qvplatform::comctl::FontOrDefault(StateOf(tip).font));
    case WM_TIMER: return Timer(tip, wParam);
    // Lets the mouse through to windows of the same thread beneath, so a tip that comes up under
    // the pointer does not take the tool's mouse messages.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_CREATE: return Created(tip);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return Paint(tip);
    case WM_DESTROY: return Destroyed(tip, wParam, lParam);
    case WM_NCDESTROY: return Forget(tip, wParam, lParam);
    default: return DefWindowProcW(tip, message, wParam, lParam);
    }
}

void RegisterTooltipClass()
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // CS_SAVEBITS asks the system to keep the picture beneath the tip, so that hiding it need not
    // make the windows below repaint.
    wc.style = CS_SAVEBITS | CS_DBLCLKS;
    wc.lpfnWndProc = TooltipProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = TOOLTIPS_CLASSW;
    qvplatform::RegisterSystemClass(wc, 0);
}

[[maybe_unused]] const bool g_registered =
    qvplatform::AddSystemClassProvider(&RegisterTooltipClass);

} // namespace
