// Dialogs and the dialog manager.
#include "platform/dialog.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/last_error.h"
#include "platform/core/text.h"
#include "platform/gdi.h"
#include "platform/dialog_testing.h"
#include "platform/user/dialog_answers.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_resource.h"
#include "platform/user/dialog_template.h"
#include "platform/user/modal_loop.h"
#include "platform/user/static.h"
#include "platform/user/control_state.h"
#include "platform/user/window_store.h"

using qvplatform::DialogItemTemplate;
using qvplatform::DialogTemplate;
using qvplatform::FailWith;

namespace {

// The size in pixels that dialog units are scaled by: x pixels make 4 horizontal units and y
// pixels make 8 vertical ones. The values here serve when a font cannot be measured.
struct BaseUnits {
    int x = 8;
    int y = 16;
};

// What the manager remembers for one dialog. It is held by shared pointer, so RunModal can still
// read the result after the window is gone.
struct DialogState {
    HFONT font = nullptr;
    // Set only when the font was made from the template. Whoever drops the state must then delete
    // the font: Forget once the window exists, CreateFromTemplate before that.
    bool ownsFont = false;
    BaseUnits units;
    // The control id of the default button; 0 means that none is set.
    int defId = 0;
    // The control that had the focus when the dialog was last left, or the one chosen during
    // WM_INITDIALOG. It may have been destroyed since, so users check IsChild first.
    HWND savedFocus = nullptr;
    // Set by EndDialog. A modal dialog whose loop stops without it gives the result 0.
    bool ended = false;
    INT_PTR result = 0;
    bool modal = false;
    // For a modal dialog this is the top-level window found by OwnerOfModal, which EndDialog
    // enables again.
    HWND owner = nullptr;
};

qvplatform::ControlState<DialogState> g_dialogs;

// Null for a window that is no dialog, and also for a dialog still inside CreateWindowExW, because
// its state is adopted only afterwards.
DialogState* StateOf(HWND dialog) { return g_dialogs.Find(dialog); }

// The average character width of a font is measured on the 52 letters of
// the alphabet and rounded, as the dialog units have always been.
BaseUnits MeasureFont(HFONT font)
{
    BaseUnits units;
    HDC dc = GetDC(nullptr);
    if (!dc) return units;
    // The previous font is kept so that it can be selected back before the DC is released.
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    SIZE extent{};
    static const char16_t kAlphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    if (GetTextMetricsW(dc, &metrics) && GetTextExtentPoint32W(dc, kAlphabet, 52, &extent)) {
        // Dividing 52 letters by 26 gives twice the average width, and adding one before halving
        // rounds it. A total of 338 gives 13, then 14 / 2 = 7.
        units.x = static_cast<int>((extent.cx / 26 + 1) / 2);
        units.y = static_cast<int>(metrics.tmHeight);
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // A unit of zero would shrink every position and size in the dialog to nothing, so both have a
    // floor of 1.
    if (units.x <= 0) units.x = 1;
    if (units.y <= 0) units.y = 1;
    return units;
}

BaseUnits SystemUnits()
{
    // Measured at the first use and kept for the life of the process.
    static const BaseUnits units = MeasureFont(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    return units;
}

RECT ToPixels(const BaseUnits& u, int x, int y, int cx, int cy)
{
    // The far edges are converted from x + cx and y + cy, not by adding a converted size, so
    // neighbours meet exactly. With 7 pixels per 4 units, x = 1 and cx = 2 give the edges 2 and 5,
    // and a control at x = 3 starts at 5 too. Converting cx alone would give 4 and overlap it by a
    // pixel.
    return RECT{MulDiv(x, u.x, 4), MulDiv(y, u.y, 8), MulDiv(x + cx, u.x, 4),
                MulDiv(y + cy, u.y, 8)};
}

HFONT MakeTemplateFont(const DialogTemplate& t)
{
    LOGFONTW lf{};
    HDC dc = GetDC(nullptr);
    const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) ReleaseDC(nullptr, dc);
    // A negative height asks for the size of the characters without internal leading, as point
    // sizes are meant. For 8 points at 96 dpi it is -11.
    lf.lfHeight = -MulDiv(t.pointSize, dpi, 72);
    lf.lfWeight = t.weight ? t.weight : FW_NORMAL;
    lf.lfItalic = t.italic ? TRUE : FALSE;
    lf.lfCharSet = t.charSet;
    // A long typeface name is cut to leave room for the terminator, which the zeroed structure
    // already supplies.
    const size_t n = std::min<size_t>(t.typeface.size(), LF_FACESIZE - 1);
    std::copy_n(t.typeface.begin(), n, lf.lfFaceName);
    return CreateFontIndirectW(&lf);
}

// Asks a control which input it wants and what kind it is. With a message passed along, the
// control can answer for that very key; a null control gives 0, which is no wish and no kind.
LRESULT DlgCode(HWND control, WPARAM key = 0, MSG* msg = nullptr)
{
    return control ? SendMessageW(control, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(msg)) : 0;
}

// A control's own state: while the dialog is still hidden (during
// WM_INITDIALOG) its controls count as they will be once it shows.
bool Shown(HWND window)
{
    return (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

// Looks at the window's own style bits only, so a hidden or disabled ancestor makes no difference
// here.
bool Usable(HWND window)
{
    return Shown(window) && !(GetWindowLongW(window, GWL_STYLE) & WS_DISABLED);
}

bool IsControlParent(HWND window)
{
    return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) != 0;
}

// The controls of a dialog in tab order: the template's order, with the
// controls of child pages (WS_EX_CONTROLPARENT) in place of the page.
void CollectControls(HWND parent, std::vector<HWND>& out)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // A hidden or disabled page is listed as a single entry instead of being opened, so its
        // controls drop out of the tab order; the page itself then fails the Usable test in the
        // searches.
        if (IsControlParent(child) && Usable(child)) {
            CollectControls(child, out);
        } else {
            out.push_back(child);
        }
    }
}

// The control of the list that is, or holds, `window`.
int IndexOf(const std::vector<HWND>& controls, HWND window)
{
    // Climbs from the window through its parents, so focus in the edit field inside a combo box
    // finds the combo box. A window outside the list gives -1.
    for (HWND w = window; w; w = GetParent(w)) {
        for (size_t i = 0; i < controls.size(); ++i) {
            if (controls[i] == w) return static_cast<int>(i);
        }
    }
    return -1;
}

bool IsPushButton(LRESULT code)
{
    // A push button reports one of two codes, depending on whether it is drawn as the default one,
    // and either will do here.
    return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

void SetButtonStyle(HWND button, LONG style)
{
    // The final TRUE makes the button redraw at once.
    if (button) SendMessageW(button, BM_SETSTYLE, static_cast<WPARAM>(style), TRUE);
}

// The default push button follows the focus: a push button that takes the
// focus shows as the default one while it has it; otherwise the dialog's
// default button does.
void FollowFocusWithDefault(HWND dialog, DialogState& s, HWND oldFocus, HWND newFocus)
{
    // The id may belong to no control, in which case there is simply no default button to restyle.
    HWND def = s.defId ? GetDlgItem(dialog, s.defId) : nullptr;
    const LRESULT oldCode = DlgCode(oldFocus);
    const LRESULT newCode = DlgCode(newFocus);
    // The button losing the focus goes back to plain, unless it is the dialog's real default. Say
    // OK is the default and the focus goes from Apply to an edit field: Apply turns plain here,
    // and OK gets its heavy border back in the last branch.
    if (oldFocus && oldFocus != def && (oldCode & DLGC_DEFPUSHBUTTON))
        SetButtonStyle(oldFocus, BS_PUSHBUTTON);
    if (IsPushButton(newCode)) {
        if (def && def != newFocus && (DlgCode(def) & DLGC_DEFPUSHBUTTON))
            SetButtonStyle(def, BS_PUSHBUTTON);
        // Only a plain push button is restyled, so one that already shows as the default is not
        // redrawn for nothing.
        if (newCode & DLGC_UNDEFPUSHBUTTON) SetButtonStyle(newFocus, BS_DEFPUSHBUTTON);
    } else if (def && (DlgCode(def) & DLGC_UNDEFPUSHBUTTON)) {
        SetButtonStyle(def, BS_DEFPUSHBUTTON);
    }
}

void MoveFocus(HWND dialog, HWND target)
{
    if (!target) return;
    // Read before SetFocus, since afterwards the control that lost the focus could no longer be
    // found.
    HWND old = GetFocus();
    // Controls that support text selection, such as edit fields, get all their text selected, so
    // typing replaces it.
    if (DlgCode(target) & DLGC_HASSETSEL) SendMessageW(target, EM_SETSEL, 0, -1);
    SetFocus(target);
    // The state is looked up after the focus has moved, because handlers run by SetFocus may have
    // destroyed the dialog.
    if (DialogState* s = StateOf(dialog)) FollowFocusWithDefault(dialog, *s, old, target);
}

// Moves the default look from the old button to the new one, then records the id. The id is kept
// even if no control has it; an id of 0 leaves the dialog with no default button.
void SetDefaultId(HWND dialog, DialogState& s, int id)
{
    HWND old = s.defId ? GetDlgItem(dialog, s.defId) : nullptr;
    HWND now = id ? GetDlgItem(dialog, id) : nullptr;
    if (old && old != now && (DlgCode(old) & DLGC_DEFPUSHBUTTON)) SetButtonStyle(old, BS_PUSHBUTTON);
    if (now && (DlgCode(now) & DLGC_UNDEFPUSHBUTTON)) SetButtonStyle(now, BS_DEFPUSHBUTTON);
    s.defId = id;
}

// Reports a click to the dialog as the button itself would. The control may be null when only the
// id is known.
void Command(HWND dialog, int id, HWND control)
{
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

// Enter: the push button with the focus, else the default button, else
// IDOK. A disabled button is not pressed.
void PressDefault(HWND dialog)
{
    HWND focus = GetFocus();
    // Enter in a focused push button presses that one, even if another is the default. If it is
    // disabled, nothing happens and the default is not tried.
    if (focus && IsChild(dialog, focus) && IsPushButton(DlgCode(focus))) {
        if (IsWindowEnabled(focus)) Command(dialog, GetDlgCtrlID(focus), focus);
        return;
    }
    // Asked by message and not read from the state, so a dialog procedure can give its own answer.
    const LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
    const int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
    HWND button = GetDlgItem(dialog, id);
    if (button && !IsWindowEnabled(button)) return;
    // Sent even if no control has the id, so a dialog without an OK button still hears IDOK on
    // Enter.
    Command(dialog, id, button);
}

void PressCancel(HWND dialog)
{
    HWND cancel = GetDlgItem(dialog, IDCANCEL);
    // A disabled Cancel button blocks Escape, but a dialog with no such button still gets
    // IDCANCEL.
    if (cancel && !IsWindowEnabled(cancel)) return;
    Command(dialog, IDCANCEL, cancel);
}

// The mnemonic of a control's text: the character after a single '&'.
// Statics that show no label, or their label's '&' as it is, have none.
char16_t MnemonicOf(HWND control)
{
    if (qvplatform::IsStaticWithoutMnemonic(control)) return 0;
    WCHAR text[256] = {};
    // Only the first 255 characters are searched.
    const int n = GetWindowTextW(control, text, 256);
    for (int i = 0; i + 1 < n; ++i) {
        if (text[i] != u'&') continue;
        // A doubled ampersand is a literal one and both characters are skipped. In R&&D &Next the
        // pair is passed over and the N is found. An ampersand at the very end names nothing,
        // because the loop stops one character early.
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        return qvplatform::FoldCase(text[i + 1]);
    }
    return 0;
}

// A mnemonic moves to its control: a label gives the focus to the control
// after it, a button is pressed.
bool HandleMnemonic(HWND dialog, char16_t key)
{
    std::vector<HWND> controls;
    CollectControls(dialog, controls);
    const char16_t wanted = qvplatform::FoldCase(key);
    const int start = IndexOf(controls, GetFocus());
    const int n = static_cast<int>(controls.size());
    for (int step = 1; step <= n; ++step) {
        // The search starts after the focused control, wraps, and tries that control last, so
        // pressing a shared letter again moves to the next match. With 4 controls and the focus at
        // 2 the order is 3, 0, 1, 2; with no focus in the list it starts at 0.
        const int i = ((start < 0 ? -1 : start) + step + n) % n;
        HWND c = controls[static_cast<size_t>(i)];
        if (!Shown(c) || MnemonicOf(c) != wanted) continue;
        const LRESULT code = DlgCode(c);
        if (code & DLGC_STATIC) {
            // The label passes the focus to the next usable control that is not a label itself.
            // This search does not wrap, so a label with none after it uses up the key and moves
            // nothing.
            for (int j = i + 1; j < n; ++j) {
                HWND target = controls[static_cast<size_t>(j)];
                if (Usable(target) && !(DlgCode(target) & DLGC_STATIC)) {
                    MoveFocus(dialog, target);
                    return true;
                }
            }
            return true;
        }
        // A disabled match is passed over, so another control with the same letter can still take
        // the key.
        if (!IsWindowEnabled(c)) continue;
        if (code & DLGC_BUTTON || IsPushButton(code)) {
            // Check boxes and radio buttons take the focus before the click; a push button is
            // clicked without the focus being moved first.
            if (!IsPushButton(code)) MoveFocus(dialog, c);
            SendMessageW(c, BM_CLICK, 0, 0);
        } else {
            MoveFocus(dialog, c);
        }
        return true;
    }
    return false;
}

bool IsAutoRadio(HWND control)
{
    // Two tests are needed: the dialog code says that it is a radio button, and the style says
    // that it checks itself and clears its group.
    return (DlgCode(control) & DLGC_RADIOBUTTON) &&
           (GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
}

bool ShiftDown()
{
    return (GetKeyState(VK_SHIFT) & 0x8000) != 0;
}

// Returns true if the key was used up, which keeps IsDialogMessageW from translating and
// dispatching it. The code holds the focused control's wishes, so a control that wants Tab or the
// arrows gets them itself.
bool HandleKeyDown(HWND dialog, MSG& msg, LRESULT code)
{
    switch (msg.wParam) {
    case VK_TAB: {
        if (code & DLGC_WANTTAB) return false;
        HWND next = GetNextDlgTabItem(dialog, GetFocus(), ShiftDown());
        // The move goes through the dialog as a message, so the dialog procedure can see it or
        // replace it. TRUE says that wParam is a window and not a direction.
        SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
        return true;
    }
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
        if (code & DLGC_WANTARROWS) return false;
        const bool back = msg.wParam == VK_LEFT || msg.wParam == VK_UP;
        HWND next = GetNextDlgGroupItem(dialog, GetFocus(), back);
        // With nowhere else to go in the group the arrow key is still used up, so the control
        // never sees it.
        if (!next || next == GetFocus()) return true;
        SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
        // Arrowing onto such a radio button also selects it; other controls only get the focus.
        if (IsAutoRadio(next)) SendMessageW(next, BM_CLICK, 0, 0);
        return true;
    }
    case VK_RETURN:
        PressDefault(dialog);
        return true;
    case VK_ESCAPE:
        PressCancel(dialog);
        return true;
    default:
        return false;
    }
}

// Messages whose answer is what the dialog procedure returns itself rather
// than what it leaves in DWLP_MSGRESULT.
bool AnswersDirectly(UINT message)
{
    switch (message) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
        return true;
    default:
        return false;
    }
}

LRESULT ControlColour(WPARAM dc, int background)
{
    HDC hdc = reinterpret_cast<HDC>(dc);
    SetBkColor(hdc, GetSysColor(background));
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    // The brush belongs to the system, so the control that receives it must not delete it.
    return reinterpret_cast<LRESULT>(GetSysColorBrush(background));
}

LRESULT EraseBackground(HWND dialog, WPARAM dc)
{
    HDC hdc = reinterpret_cast<HDC>(dc);
    // The dialog asks itself for the brush, which lets its procedure choose another background by
    // answering WM_CTLCOLORDLG.
    auto brush = reinterpret_cast<HBRUSH>(
        SendMessageW(dialog, WM_CTLCOLORDLG, dc, reinterpret_cast<LPARAM>(dialog)));
    if (!brush) brush = GetSysColorBrush(COLOR_3DFACE);
    RECT client;
    GetClientRect(dialog, &client);
    FillRect(hdc, &client, brush);
    // Non-zero says that the background is done, so painting need not erase it again.
    return 1;
}

LRESULT NextDialogControl(HWND dialog, WPARAM wParam, LPARAM lParam)
{
    // The low word of lParam decides what wParam means: non-zero makes it the window to go to,
    // zero makes it a direction in which non-zero goes backwards.
    HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                 : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
    // A target outside this dialog, or none at all, is ignored.
    if (target && IsChild(dialog, target)) MoveFocus(dialog, target);
    return 0;
}

// Runs when the dialog window itself receives the focus. It hands it to the remembered control, or
// to the first tab stop if that control is gone.
void RestoreFocus(HWND dialog, DialogState& s)
{
    HWND target = s.savedFocus && IsChild(dialog, s.savedFocus) ? s.savedFocus
                                                                : GetNextDlgTabItem(dialog, nullptr, FALSE);
    if (target) MoveFocus(dialog, target);
}

LRESULT Close(HWND dialog)
{
    HWND cancel = GetDlgItem(dialog, IDCANCEL);
    if (cancel && !IsWindowEnabled(cancel)) return 0;
    // Closing only asks. The cancel command is posted, and the dialog procedure decides whether
    // the dialog ends. As with Escape, a disabled Cancel button stops it.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(cancel));
    return 0;
}

// The last message of a dialog's life: it frees a font made for the dialog and drops the state.
// The state pointer must not be used after this, except by a holder of the shared pointer.
LRESULT Forget(HWND dialog, WPARAM wParam, LPARAM lParam)
{
    if (DialogState* state = g_dialogs.Find(dialog)) {
        if (state->ownsFont) DeleteObject(state->font);
        g_dialogs.Forget(dialog);
    }
    return DefWindowProcW(dialog, WM_NCDESTROY, wParam, lParam);
}

LRESULT DefaultDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    DialogState* s = StateOf(dialog);
    // Messages sent while the window is being created come before the state is adopted and get
    // plain window handling.
    if (!s) return DefWindowProcW(dialog, message, wParam, lParam);
    switch (message) {
    case DM_GETDEFID: return s->defId ? MAKELRESULT(s->defId, DC_HASDEFID) : 0;
    case DM_SETDEFID: SetDefaultId(dialog, *s, static_cast<int>(wParam)); return TRUE;
    case WM_NEXTDLGCTL: return NextDialogControl(dialog, wParam, lParam);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_CLOSE: return Close(dialog);
    case WM_ERASEBKGND: return EraseBackground(dialog, wParam);
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORSCROLLBAR: return ControlColour(wParam, COLOR_3DFACE);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: return ControlColour(wParam, COLOR_WINDOW);
    case WM_SETFOCUS: RestoreFocus(dialog, *s); return 0;
    case WM_ACTIVATE:
        // The focus the dialog had when another window took over comes back
        // with the activation (after a nested dialog or a message box, say).
        if (LOWORD(wParam) == WA_INACTIVE) {
            // Read while the dialog is losing activation, to be put back by the branch below.
            s->savedFocus = GetFocus();
        } else if (!HIWORD(wParam) && s->savedFocus && IsChild(dialog, s->savedFocus)) {
            MoveFocus(dialog, s->savedFocus);
        }
        return 0;
    case WM_NCDESTROY: return Forget(dialog, wParam, lParam);
    default: return DefWindowProcW(dialog, message, wParam, lParam);
    }
}

void RegisterDialogClass()
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = DefDlgProcW;
    // Makes room for the dialog procedure and its message result. DefDlgProcW reads and writes
    // both at fixed offsets in this extra space.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = u"#32770";
    // The number is the one in the class name: 0x8002 is 32770.
    qvplatform::RegisterSystemClass(wc, 0x8002);
}

// The variable exists only for its initializer, which registers the provider during static
// initialization.
[[maybe_unused]] const bool g_registered = qvplatform::AddSystemClassProvider(&RegisterDialogClass);

// A class is given by number or by name. The name returned may point into the template, so the
// template must outlive its use. Callers check for null.
LPCWSTR ClassOf(const qvplatform::NameOrOrdinal& c)
{
    if (c.ordinal) return qvplatform::ClassNameOfOrdinal(c.ordinal);
    return c.name.c_str();
}

// Where a top-level dialog goes: its template position is counted from the
// owner's client area; DS_CENTER puts it over the owner, or the screen.
POINT PlaceDialog(const DialogTemplate& t, HWND owner, const RECT& pixels, const RECT& frame)
{
    // The frame's left and top are negative offsets from the client area. With a template position
    // of 100, 80 and a frame starting at -3, -26, the window goes to 97, 54 and its client area
    // lands on 100, 80.
    POINT at{pixels.left + frame.left, pixels.top + frame.top};
    // A child is placed within its parent's client area, so no frame offset or screen conversion
    // applies.
    if (t.style & WS_CHILD) return POINT{pixels.left, pixels.top};
    if (t.style & DS_CENTER) {
        RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        if (owner) GetWindowRect(owner, &area);
        const int w = frame.right - frame.left, h = frame.bottom - frame.top;
        // Half of the leftover space goes before the dialog. Over an owner spanning 200 to 1000, a
        // dialog 300 wide starts at 200 + (800 - 300) / 2 = 450.
        return POINT{area.left + (area.right - area.left - w) / 2,
                     area.top + (area.bottom - area.top - h) / 2};
    }
    if (owner) ClientToScreen(owner, &at);
    return at;
}

bool CreateControl(HWND dialog, const DialogState& s, const DialogItemTemplate& item,
                   HINSTANCE instance)
{
    LPCWSTR className = ClassOf(item.className);
    if (!className) return FailWith(ERROR_CANNOT_FIND_WND_CLASS, false);
    const RECT r = ToPixels(s.units, item.x, item.y, item.cx, item.cy);
    // Creation data reaches the control with its size in front, as it is
    // laid out in the template.
    std::vector<BYTE> data;
    if (!item.creationData.empty()) {
        // The size counts its own two bytes: 6 bytes of data are announced as 8. The buffer lives
        // only until this function returns, so a control must take what it needs while it is being
        // created.
        const WORD size = static_cast<WORD>(item.creationData.size() + sizeof(WORD));
        data.resize(sizeof(WORD));
        std::memcpy(data.data(), &size, sizeof size);
        data.insert(data.end(), item.creationData.begin(), item.creationData.end());
    }
    // A static names its picture by number as the template does: 0xFFFF,
    // then the number.
    std::u16string text = item.text.name;
    if (item.text.ordinal) {
        text.clear();
        if (qvplatform::IsStaticClassName(className)) text = {char16_t{0xFFFF}, static_cast<char16_t>(item.text.ordinal)};
    }
    // The child style is forced whatever the template says, and the parent is spared the
    // notifications of each control's creation and destruction.
    HWND control = CreateWindowExW(
        item.exStyle | WS_EX_NOPARENTNOTIFY, className, text.c_str(), item.style | WS_CHILD,
        r.left, r.top, r.right - r.left, r.bottom - r.top, dialog,
        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance,
        data.empty() ? nullptr : data.data());
    if (!control) return false;
    // Tab order is template order.
    SetWindowPos(control, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (s.font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(s.font), FALSE);
    return true;
}

// Builds a dialog in an order that matters: font, then units, sizes, window, state, controls and
// WM_INITDIALOG, with the window hidden until the end. Returns null on failure. The owner passed
// in is stored as it is, so callers of modal dialogs resolve it to a top-level window first.
HWND CreateFromTemplate(const DialogTemplate& t, HINSTANCE instance, HWND owner, DLGPROC procedure,
                        LPARAM initParam, bool modal)
{
    auto state = std::make_shared<DialogState>();
    state->modal = modal;
    state->owner = owner;
    if (t.hasFont) {
        state->font = MakeTemplateFont(t);
        state->ownsFont = state->font != nullptr;
        // The units come from the dialog's own font, so the layout grows and shrinks with its
        // text.
        state->units = state->font ? MeasureFont(state->font) : SystemUnits();
    } else {
        state->units = SystemUnits();
    }
    HMENU menu = nullptr;
    if (t.menu.present && !(t.style & WS_CHILD)) {
        menu = qvplatform::LoadDialogMenu(
            instance, t.menu.ordinal ? MAKEINTRESOURCEW(t.menu.ordinal) : t.menu.name.c_str());
        if (!menu) {
            // No window owns the state yet, so the font has to be deleted here.
            if (state->ownsFont) DeleteObject(state->font);
            return nullptr;
        }
    }
    DWORD style = t.style;
    DWORD exStyle = t.exStyle;
    if (style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
    if (style & DS_CONTROL) {
        // A dialog made as a page loses its caption and popup style and becomes a child. The
        // control-parent style then lets CollectControls reach its controls from the outer dialog.
        style = (style & ~(WS_CAPTION | WS_SYSMENU | WS_POPUP)) | WS_CHILD;
        exStyle |= WS_EX_CONTROLPARENT;
    }
    const RECT pixels = ToPixels(state->units, t.x, t.y, t.cx, t.cy);
    RECT frame{0, 0, pixels.right - pixels.left, pixels.bottom - pixels.top};
    // The template gives the size of the client area; this widens it by the borders, the caption
    // and, if there is one, the menu bar.
    AdjustWindowRectEx(&frame, style & ~WS_VISIBLE, menu != nullptr, exStyle);
    const POINT at = PlaceDialog(t, owner, pixels, frame);
    LPCWSTR className = t.className.present ? ClassOf(t.className) : WC_DIALOG;
    if (!className) className = WC_DIALOG;
    HWND dialog = CreateWindowExW(exStyle, className, t.caption.c_str(), style & ~WS_VISIBLE, at.x,
                                  at.y, frame.right - frame.left, frame.bottom - frame.top, owner,
                                  menu, instance, nullptr);
    if (!dialog) {
        if (state->ownsFont) DeleteObject(state->font);
        return nullptr;
    }
    // From here on the state belongs to the window, so destroying the window also frees the font.
    // This comes before the procedure is set because DefDlgProcW calls it only when the state is
    // there.
    g_dialogs.Adopt(dialog, state);
    // Stored only now, so the dialog procedure sees none of the creation messages; with a template
    // font the first message it gets is WM_SETFONT.
    SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(procedure));
    if (state->font) SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(state->font), FALSE);
    for (const DialogItemTemplate& item : t.items) {
        if (CreateControl(dialog, *state, item, instance)) {
            // The first control that reports itself as a default push button becomes the dialog's
            // default; later ones do not replace it.
            if (!state->defId && (DlgCode(GetDlgItem(dialog, static_cast<int>(item.id))) &
                                  DLGC_DEFPUSHBUTTON))
                state->defId = static_cast<int>(item.id);
            continue;
        }
        // With this style a control that cannot be made is left out and the dialog goes on.
        if (t.style & DS_NOFAILCREATE) continue;
        // Saved first, because destroying the window can change the last error.
        const DWORD error = GetLastError();
        DestroyWindow(dialog);
        return FailWith(error ? error : ERROR_CANNOT_FIND_WND_CLASS, HWND{nullptr});
    }
    HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    const LRESULT setFocus =
        SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam);
    // The procedure may have destroyed its own dialog while starting up.
    if (!IsWindow(dialog)) return FailWith(ERROR_CANCELLED, HWND{nullptr});
    // What WM_INITDIALOG chose stays when showing the dialog activates it.
    HWND chosen = GetFocus();
    if (chosen && IsChild(dialog, chosen)) state->savedFocus = chosen;
    // Comes second so that the first tab stop wins when the procedure left the choice to the
    // manager.
    if (setFocus && first && IsWindow(first)) state->savedFocus = first;
    // A modal dialog is shown even if its template lacks WS_VISIBLE, because the caller waits for
    // it. One already ended during WM_INITDIALOG is never shown.
    const bool show = (t.style & WS_VISIBLE) || modal;
    if (show && !state->ended) ShowWindow(dialog, SW_SHOWNORMAL);
    if (setFocus && first && IsWindow(first)) MoveFocus(dialog, first);
    return dialog;
}

INT_PTR RunModal(HWND dialog, UINT templateId)
{
    // Keeps the state alive past the window, since Forget drops the stored one and the result is
    // read after the loop.
    std::shared_ptr<DialogState> state = g_dialogs.Hold(dialog);
    std::shared_ptr<qvplatform::DialogAnswer> answer;
    if (qvplatform::DialogsAnsweredByTests() && !state->ended) {
        answer = qvplatform::TakeDialogAnswer(templateId);
        // When tests supply the answers and none is given for this dialog, it fails instead of
        // waiting for input that will not come.
        if (!answer) {
            DestroyWindow(dialog);
            return FailWith(ERROR_CANCELLED, INT_PTR{-1});
        }
    }
    qvplatform::ModalLoop loop;
    loop.owner = state->owner;
    loop.window = dialog;
    loop.sendIdle = !(GetWindowLongW(dialog, GWL_STYLE) & DS_NOIDLEMSG);
    // Each message is offered to the dialog first, which is what makes Tab, Enter, Escape and
    // mnemonics work inside the loop.
    loop.preTranslate = [dialog](MSG& msg) { return IsDialogMessageW(dialog, &msg) != FALSE; };
    if (answer) {
        // Plays one step of the scripted answer per call and reports false once the dialog is
        // gone.
        loop.idle = [dialog, answer]() {
            if (!IsWindow(dialog)) return false;
            qvplatform::PlayNextAction(*answer, dialog);
            return true;
        };
    }
    qvplatform::RunModalLoop(loop, state->ended);
    const INT_PTR result = state->ended ? state->result : 0;
    // EndDialog only hides the window; this is where a modal dialog is really destroyed.
    if (IsWindow(dialog)) DestroyWindow(dialog);
    return result;
}

// A control passed as the owner is replaced by its top-level window, so the whole window is
// treated as the owner and not just the control.
HWND OwnerOfModal(HWND owner)
{
    if (!owner) return nullptr;
    HWND root = GetAncestor(owner, GA_ROOT);
    return root ? root : owner;
}

bool ParseOrFail(LPCDLGTEMPLATEW dialogTemplate, size_t size, DialogTemplate& t)
{
    if (!dialogTemplate) return FailWith(ERROR_INVALID_PARAMETER, false);
    // The size bounds the parsing. The template in t may be used only when this returns true.
    if (!qvplatform::ParseDialogTemplate(dialogTemplate, size, t))
        return FailWith(ERROR_INVALID_DATA, false);
    return true;
}

UINT TemplateIdOf(LPCWSTR name)
{
    // Templates named by a string have no number and share the id 0.
    return IS_INTRESOURCE(name) ? static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)) : 0;
}

} // namespace

QV_EXTERN_C LRESULT WINAPI DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto procedure = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dialog, DWLP_DLGPROC));
    if (procedure && StateOf(dialog)) {
        // Cleared before each call, so a procedure that handles a message without setting a result
        // answers 0 and not the leftover of an earlier message.
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
        const INT_PTR handled = procedure(dialog, message, wParam, lParam);
        if (handled) {
            // For these messages the return value is the answer itself, such as a brush; for the
            // others it only means handled, and the answer is in the window's extra space.
            if (AnswersDirectly(message)) return handled;
            return IsWindow(dialog) ? GetWindowLongPtrW(dialog, DWLP_MSGRESULT) : 0;
        }
        // The procedure may have destroyed the dialog, and default handling must not touch it
        // then.
        if (!IsWindow(dialog)) return 0;
        // A zero answer here tells CreateFromTemplate not to set the focus.
        if (message == WM_INITDIALOG) return 0;
    }
    return DefaultDialogMessage(dialog, message, wParam, lParam);
}

QV_EXTERN_C HWND WINAPI CreateDialogIndirectParamW(HINSTANCE instance,
                                                   LPCDLGTEMPLATEW dialogTemplate, HWND owner,
                                                   DLGPROC procedure, LPARAM initParam)
{
    DialogTemplate t;
    // A template in memory comes without a length, so the limit is only a very large number and
    // the template must be well formed.
    if (!ParseOrFail(dialogTemplate, SIZE_MAX / 2, t)) return nullptr;
    return CreateFromTemplate(t, instance, owner, procedure, initParam, false);
}

INT_PTR qvplatform::DialogBoxIndirectAnsweredAs(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner,
                                                DLGPROC procedure, LPARAM initParam, UINT answerId)
{
    DialogTemplate t;
    if (!ParseOrFail(dialogTemplate, SIZE_MAX / 2, t)) return -1;
    HWND ownerRoot = OwnerOfModal(owner);
    HWND dialog = CreateFromTemplate(t, instance, ownerRoot, procedure, initParam, true);
    // Failure is -1, which sets it apart from a dialog that ran and ended with 0.
    if (!dialog) return -1;
    return RunModal(dialog, answerId);
}

SIZE qvplatform::DialogUnitsOfFont(HFONT font)
{
    const BaseUnits units = font ? MeasureFont(font) : SystemUnits();
    return SIZE{units.x, units.y};
}

QV_EXTERN_C INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE instance,
                                                   LPCDLGTEMPLATEW dialogTemplate, HWND owner,
                                                   DLGPROC procedure, LPARAM initParam)
{
    return qvplatform::DialogBoxIndirectAnsweredAs(instance, dialogTemplate, owner, procedure, initParam,
                                                   QV_DIALOG_IN_MEMORY);
}

QV_EXTERN_C HWND WINAPI CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner,
                                           DLGPROC procedure, LPARAM initParam)
{
    const void* data = nullptr;
    size_t size = 0;
    if (!qvplatform::FindDialogTemplate(instance, templateName, &data, &size)) return nullptr;
    DialogTemplate t;
    // The resource's real size is known here, so parsing is held to it.
    if (!ParseOrFail(static_cast<LPCDLGTEMPLATEW>(data), size, t)) return nullptr;
    return CreateFromTemplate(t, instance, owner, procedure, initParam, false);
}

QV_EXTERN_C INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner,
                                           DLGPROC procedure, LPARAM initParam)
{
    const void* data = nullptr;
    size_t size = 0;
    if (!qvplatform::FindDialogTemplate(instance, templateName, &data, &size)) return -1;
    DialogTemplate t;
    if (!ParseOrFail(static_cast<LPCDLGTEMPLATEW>(data), size, t)) return -1;
    HWND ownerRoot = OwnerOfModal(owner);
    HWND dialog = CreateFromTemplate(t, instance, ownerRoot, procedure, initParam, true);
    if (!dialog) return -1;
    return RunModal(dialog, TemplateIdOf(templateName));
}

// Marks the dialog as finished and hides it, but does not destroy it, so the dialog procedure can
// go on using the window until it returns. A modeless dialog stays hidden until someone calls
// DestroyWindow.
QV_EXTERN_C BOOL WINAPI EndDialog(HWND dialog, INT_PTR result)
{
    DialogState* s = StateOf(dialog);
    if (!s) return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    s->ended = true;
    s->result = result;
    // The owner comes back before the dialog goes, so that activation
    // returns to it.
    if (s->modal && s->owner && IsWindow(s->owner)) EnableWindow(s->owner, TRUE);
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

// TRUE means that the message was this dialog's and has been dealt with, including translation and
// dispatch, so the caller must not dispatch it again. FALSE leaves the message to the caller.
QV_EXTERN_C BOOL WINAPI IsDialogMessageW(HWND dialog, LPMSG msg)
{
    if (!dialog || !msg || !IsWindow(dialog)) return FALSE;
    // Messages for windows outside the dialog are left alone.
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
    if (CallMsgFilterW(msg, MSGF_DIALOGBOX)) return TRUE;
    const LRESULT code = DlgCode(msg->hwnd, msg->wParam, msg);
    bool handled = false;
    // A control that wants this very message gets it with no dialog key handling at all, as a
    // multi-line edit does with Enter.
    if (!(code & DLGC_WANTMESSAGE)) {
        switch (msg->message) {
        case WM_KEYDOWN: handled = HandleKeyDown(dialog, *msg, code); break;
        case WM_CHAR:
            // A plain letter works as a mnemonic without Alt only while the focus is on something
            // that takes no typing, such as a button.
            handled = !(code & DLGC_WANTCHARS) &&
                      HandleMnemonic(dialog, static_cast<char16_t>(msg->wParam));
            break;
        case WM_SYSCHAR: handled = HandleMnemonic(dialog, static_cast<char16_t>(msg->wParam)); break;
        default: break;
        }
    }
    if (!handled) {
        TranslateMessage(msg);
        DispatchMessageW(msg);
    }
    return TRUE;
}

QV_EXTERN_C HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    if (!IsWindow(dialog)) return FailWith(ERROR_INVALID_WINDOW_HANDLE, HWND{nullptr});
    std::vector<HWND> controls;
    CollectControls(dialog, controls);
    const int n = static_cast<int>(controls.size());
    if (n == 0) return nullptr;
    int at = control ? IndexOf(controls, control) : -1;
    // With no starting point, the start is set so that the first step lands on an end of the list:
    // going forward on index 0, going back on n - 1.
    if (at < 0) at = previous ? 0 : n - 1;
    for (int step = 1; step <= n; ++step) {
        // Adding 2 * n keeps the sum positive while going back. With 5 controls, at = 1 and step
        // 3, it is 8 % 5 = 3. The last step comes back to the starting control itself.
        const int i = previous ? (at - step + 2 * n) % n : (at + step) % n;
        HWND c = controls[static_cast<size_t>(i)];
        if ((GetWindowLongW(c, GWL_STYLE) & WS_TABSTOP) && Usable(c)) return c;
    }
    // With no tab stop to be found the control comes back unchanged, which is null if none was
    // given.
    return control;
}

QV_EXTERN_C HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    if (!IsWindow(dialog)) return FailWith(ERROR_INVALID_WINDOW_HANDLE, HWND{nullptr});
    std::vector<HWND> controls;
    CollectControls(dialog, controls);
    const int n = static_cast<int>(controls.size());
    const int at = control ? IndexOf(controls, control) : -1;
    // Without a known starting control the answer is simply the first one in the dialog.
    if (at < 0) return n ? controls.front() : nullptr;
    // The group runs from a WS_GROUP control to the control before the next
    // one.
    auto starts = [&](int i) {
        return (GetWindowLongW(controls[static_cast<size_t>(i)], GWL_STYLE) & WS_GROUP) != 0;
    };
    // Without a WS_GROUP control before it, the group reaches back to the start of the list.
    int first = at;
    while (first > 0 && !starts(first)) --first;
    int last = at;
    while (last + 1 < n && !starts(last + 1)) ++last;
    const int size = last - first + 1;
    for (int step = 1; step < size; ++step) {
        // Wraps within the group. With a group from 2 to 4, going on from 4 gives (2 + 1 + 6) % 3
        // = 0, which is control 2, and going back from 2 gives offset 2, which is control 4.
        const int offset = ((at - first) + (previous ? -step : step) + size * 2) % size;
        HWND c = controls[static_cast<size_t>(first + offset)];
        if (Usable(c)) return c;
    }
    return control;
}

QV_EXTERN_C LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam,
                                               LPARAM lParam)
{
    HWND control = GetDlgItem(dialog, id);
    // A control that does not exist also gives 0, so the caller cannot tell that from a real
    // answer of 0.
    return control ? SendMessageW(control, message, wParam, lParam) : 0;
}

QV_EXTERN_C BOOL WINAPI SetDlgItemTextW(HWND dialog, int id, LPCWSTR text)
{
    HWND control = GetDlgItem(dialog, id);
    return control ? SetWindowTextW(control, text) : FALSE;
}

QV_EXTERN_C UINT WINAPI GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size)
{
    HWND control = GetDlgItem(dialog, id);
    if (!control) {
        // The buffer is still terminated, so a caller that ignores the result reads an empty
        // string.
        if (buffer && size > 0) buffer[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(control, buffer, size));
}

QV_EXTERN_C BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    // The same bits read two ways: 0xFFFFFFFF becomes -1 when signed and 4294967295 when not.
    const std::string digits = isSigned ? std::to_string(static_cast<int>(value))
                                        : std::to_string(value);
    const std::u16string text(digits.begin(), digits.end());
    return SetDlgItemTextW(dialog, id, text.c_str());
}

QV_EXTERN_C UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned)
{
    // Failure is set first and overturned only after the whole text has been accepted. Since
    // failures return 0, this flag is the only way to tell them from a real zero.
    if (translated) *translated = FALSE;
    WCHAR text[64] = {};
    HWND control = GetDlgItem(dialog, id);
    if (!control) return 0;
    const int n = GetWindowTextW(control, text, 64);
    // A text that fills the buffer may have been cut short, so it is refused.
    if (n >= 63) return 0;
    int i = 0;
    while (i < n && text[i] == u' ') ++i;
    bool negative = false;
    // A sign is taken only for signed numbers; an unsigned reading of -5 finds no digits and
    // fails.
    if (isSigned && i < n && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    const int digitsStart = i;
    unsigned long long value = 0;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + static_cast<unsigned>(text[i] - u'0');
        // Checked after each digit, so the 64-bit sum cannot overflow however many digits follow.
        if (value > 0xFFFFFFFFull) return 0;
    }
    if (i == digitsStart) return 0;
    while (i < n && text[i] == u' ') ++i;
    // Only spaces may follow the digits: 12 with a trailing space is accepted, 12x is not.
    if (i != n) return 0;
    if (isSigned) {
        // The negative side reaches one further: -2147483648 is accepted while 2147483648 is
        // refused.
        const unsigned long long limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
        if (value > limit) return 0;
        if (translated) *translated = TRUE;
        const long long v = negative ? -static_cast<long long>(value) : static_cast<long long>(value);
        return static_cast<UINT>(static_cast<int>(v));
    }
    if (translated) *translated = TRUE;
    return static_cast<UINT>(value);
}

QV_EXTERN_C BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND control = GetDlgItem(dialog, id);
    if (!control) return FALSE;
    SendMessageW(control, BM_SETCHECK, check, 0);
    return TRUE;
}

QV_EXTERN_C UINT WINAPI IsDlgButtonChecked(HWND dialog, int id)
{
    // A control that is not there reads as unchecked.
    return static_cast<UINT>(SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0));
}

QV_EXTERN_C BOOL WINAPI CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId)
{
    if (!IsWindow(dialog)) return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        const int id = GetDlgCtrlID(c);
        // Both ends of the id range are included, and only direct children are looked at. A
        // checkId outside the range clears every button in it.
        if (id < firstId || id > lastId) continue;
        SendMessageW(c, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect)
{
    DialogState* s = StateOf(dialog);
    if (!s) return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    if (!rect) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    // Each edge is scaled on its own and rounded, as ToPixels does. With 7 pixels per 4 units a
    // left of 50 becomes 88, rounded from 87.5.
    rect->left = MulDiv(rect->left, s->units.x, 4);
    rect->right = MulDiv(rect->right, s->units.x, 4);
    rect->top = MulDiv(rect->top, s->units.y, 8);
    rect->bottom = MulDiv(rect->bottom, s->units.y, 8);
    return TRUE;
}

QV_EXTERN_C LONG WINAPI GetDialogBaseUnits(void)
{
    // These are the system font's units, with x in the low word and y in the high one; a dialog
    // with its own font needs MapDialogRect.
    const BaseUnits u = SystemUnits();
    return MAKELONG(u.x, u.y);
}
