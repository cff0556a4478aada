// The "Button" class: push buttons, check boxes, radio buttons, group boxes
// and owner-drawn buttons.
#include <unordered_map>

#include "platform/controls.h"
#include "platform/user/control_state.h"
#include "platform/user/window_store.h"

namespace {

// Runs a button control as one window procedure that sorts messages into small handlers. The kind
// of button is read from the window style each time, while check, push, focus and font live in a
// ButtonState per window. Mouse and keyboard handlers set the pushed flag on press; release clears
// it and goes through Click, which updates automatic checks and then tells the parent with
// WM_COMMAND. State changes only invalidate the window, and Paint later draws from the stored
// state. The class registers itself through a provider added during static initialization, and the
// state is dropped at WM_NCDESTROY.
struct ButtonState {
    UINT check = BST_UNCHECKED;
    // Set between a press and its release, or by BM_SETSTATE; a release clicks only if this is
    // still set.
    bool pushed = false;
    bool focused = false;
    // Null until WM_SETFONT arrives, and then drawing falls back to DEFAULT_GUI_FONT. The handle
    // is borrowed: it is selected here but never deleted.
    HFONT font = nullptr;
};

qvplatform::ControlState<ButtonState> g_buttons;

ButtonState& StateOf(HWND button)
{
    return g_buttons.Of(button);
}

// Reads the style afresh, so a change made by BM_SETSTYLE counts from the next message on. The
// masked value is one kind out of several, not a set of flags, so compare it with == and never
// test single bits.
LONG Kind(HWND button)
{
    return GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK;
}

bool IsCheckKind(LONG kind)
{
    switch (kind) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return true;
    default: return false;
    }
}

bool IsRadio(LONG kind)
{
    return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}

// Owner-drawn buttons are not counted here, so Paint asks for their background with
// WM_CTLCOLORSTATIC and hands their drawing to the parent.
bool IsPush(LONG kind)
{
    return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON;
}

// The low word carries the control id and the high word the code. SendMessageW returns only after
// the parent has handled it, so callers finish their own state changes first.
void Notify(HWND button, WORD code)
{
    SendMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), code),
                 reinterpret_cast<LPARAM>(button));
}

// Serves both BM_SETCHECK and the automatic kinds. Kinds without a check mark ignore the call, and
// no BN_CLICKED is sent from here.
LRESULT SetCheck(HWND button, WPARAM check)
{
    const LONG kind = Kind(button);
    if (!IsCheckKind(kind)) return 0;
    UINT value = static_cast<UINT>(check);
    // Only the three-state kinds can show the indeterminate mark; for the others it becomes a
    // plain check.
    if (value == BST_INDETERMINATE && kind != BS_3STATE && kind != BS_AUTO3STATE) value = BST_CHECKED;
    ButtonState& s = StateOf(button);
    if (s.check != value) {
        s.check = value;
        InvalidateRect(button, nullptr, FALSE);
    }
    // A checked radio button is the one of its group that Tab reaches.
    if (IsRadio(kind)) {
        const LONG style = GetWindowLongW(button, GWL_STYLE);
        // Runs even when the check did not change, so the tab stop is brought into line with the
        // check on every call.
        SetWindowLongW(button, GWL_STYLE, value ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP));
    }
    return 0;
}

// An automatic radio button unchecks the others of its group.
void CheckInGroup(HWND button)
{
    HWND parent = GetParent(button);
    // The walk goes round the group and ends when it is back at this button, or at once if no
    // other control is found. Each automatic radio button gets BM_SETCHECK, which also takes away
    // its tab stop.
    for (HWND other = GetNextDlgGroupItem(parent, button, FALSE); other && other != button;
         other = GetNextDlgGroupItem(parent, other, FALSE)) {
        if ((GetWindowLongW(other, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
    }
    SetCheck(button, BST_CHECKED);
}

// What a completed click does: automatic kinds change their check, then the
// parent hears BN_CLICKED.
void Click(HWND button)
{
    ButtonState& s = StateOf(button);
    switch (Kind(button)) {
    case BS_AUTOCHECKBOX: SetCheck(button, s.check ? BST_UNCHECKED : BST_CHECKED); break;
    // Steps through the three values in a ring: unchecked 0 to checked 1, to indeterminate 2, then
    // (2 + 1) % 3 = 0 again.
    case BS_AUTO3STATE: SetCheck(button, (s.check + 1) % 3); break;
    case BS_AUTORADIOBUTTON: CheckInGroup(button); break;
    default: break;
    }
    // Comes last, so that a parent that asks for BM_GETCHECK in its handler sees the new check,
    // and nothing here touches the button's state after the handler has run.
    Notify(button, BN_CLICKED);
}

void SetPushed(HWND button, bool pushed)
{
    ButtonState& s = StateOf(button);
    // Key repeat sends WM_KEYDOWN again and again while space is held; this return keeps those
    // from repainting the button.
    if (s.pushed == pushed) return;
    s.pushed = pushed;
    InvalidateRect(button, nullptr, FALSE);
}

// Tells the dialog manager what the control is. The two push button codes let it move the default
// button as the focus moves; an owner-drawn button answers as a push button that is not the
// default.
LRESULT DlgCode(HWND button)
{
    switch (Kind(button)) {
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON:
    case BS_OWNERDRAW: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX: return DLGC_STATIC;
    default: return DLGC_BUTTON;
    }
}

LRESULT GetState(HWND button)
{
    const ButtonState& s = StateOf(button);
    // The check value sits in the low two bits with the flags above it: checked 1, pushed 4 and
    // focused 8 give 13.
    return static_cast<LRESULT>(s.check | (s.pushed ? BST_PUSHED : 0u) | (s.focused ? BST_FOCUS : 0u));
}

LRESULT SetStyle(HWND button, WPARAM style, LPARAM redraw)
{
    const LONG old = GetWindowLongW(button, GWL_STYLE);
    // Only the kind bits are replaced; visibility, tab stop, BS_NOTIFY and the other style bits
    // stay as they were.
    SetWindowLongW(button, GWL_STYLE, (old & ~BS_TYPEMASK) | (static_cast<LONG>(style) & BS_TYPEMASK));
    if (redraw) InvalidateRect(button, nullptr, TRUE);
    return 0;
}

// A click made by program: it skips the pushed look, yet changes automatic checks and notifies the
// parent just as a user's click does. A disabled button ignores it.
LRESULT ButtonClick(HWND button)
{
    if (!IsWindowEnabled(button)) return 0;
    Click(button);
    return 0;
}

LRESULT MouseDown(HWND button)
{
    // With the capture held, the release comes to this button even when the mouse has left it, so
    // the pushed look cannot stay behind.
    SetCapture(button);
    if (GetFocus() != button) SetFocus(button);
    SetPushed(button, true);
    return 0;
}

LRESULT MouseUp(HWND button, LPARAM lParam)
{
    // Without the capture, the press began elsewhere or was cancelled when the focus went away.
    if (GetCapture() != button) return 0;
    ReleaseCapture();
    // Must be read before SetPushed clears it. The capture and the pushed look are also gone
    // before Click, since the parent may open a dialog in its handler.
    const bool wasPushed = StateOf(button).pushed;
    SetPushed(button, false);
    RECT client;
    GetClientRect(button, &client);
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // Right and bottom edges are outside: in a client area 75 wide, x = 74 clicks and x = 75 does
    // not. The coordinates are signed, so a release to the left of the button gives a negative x
    // and is refused.
    const bool inside = at.x >= client.left && at.x < client.right && at.y >= client.top &&
                        at.y < client.bottom;
    if (wasPushed && inside) Click(button);
    return 0;
}

LRESULT KeyDown(HWND button, WPARAM key, LPARAM lParam)
{
    if (key != VK_SPACE) return DefWindowProcW(button, WM_KEYDOWN, key, lParam);
    SetPushed(button, true);
    return 0;
}

LRESULT KeyUp(HWND button, WPARAM key, LPARAM lParam)
{
    if (key != VK_SPACE) return DefWindowProcW(button, WM_KEYUP, key, lParam);
    // Space was pressed while another window had the focus, or the press was cancelled since, so
    // there is nothing to complete.
    if (!StateOf(button).pushed) return 0;
    SetPushed(button, false);
    Click(button);
    return 0;
}

LRESULT FocusChanged(HWND button, bool focused)
{
    ButtonState& s = StateOf(button);
    s.focused = focused;
    // Losing the focus cancels a press in progress: the later release finds neither capture nor
    // pushed flag and makes no click.
    if (!focused && s.pushed) {
        if (GetCapture() == button) ReleaseCapture();
        s.pushed = false;
    }
    InvalidateRect(button, nullptr, FALSE);
    if (GetWindowLongW(button, GWL_STYLE) & BS_NOTIFY) Notify(button, focused ? BN_SETFOCUS : BN_KILLFOCUS);
    return 0;
}

// A group box is the one button that other controls lie in. Its window is
// shaped to its frame and label strip, so that the controls inside show
// through and take the clicks.
void ShapeGroupBox(HWND button)
{
    if (Kind(button) != BS_GROUPBOX) return;
    RECT client;
    GetClientRect(button, &client);
    HDC dc = GetDC(button);
    if (!dc) return;
    HFONT font = StateOf(button).font;
    HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(button, dc);
    constexpr int kEdge = 2;
    const int labelHeight = static_cast<int>(metrics.tmHeight);
    HRGN shape = CreateRectRgn(0, 0, client.right, client.bottom);
    // The hole cut out of the shape. With a client area of 200 by 100 and a text height of 16 it
    // spans x 2 to 198 and y 16 to 98, leaving a 16 pixel strip on top and 2 pixels on the other
    // sides.
    HRGN inside = CreateRectRgn(kEdge, labelHeight, client.right - kEdge, client.bottom - kEdge);
    CombineRgn(shape, shape, inside, RGN_DIFF);
    DeleteObject(inside);
    // The system owns the region after this call, so shape is not deleted here as inside is.
    SetWindowRgn(button, shape, TRUE);
}

// The mouse goes through a group box to what lies in it.
LRESULT HitTest(HWND button, WPARAM wParam, LPARAM lParam)
{
    if (Kind(button) == BS_GROUPBOX) return HTTRANSPARENT;
    return DefWindowProcW(button, WM_NCHITTEST, wParam, lParam);
}

LRESULT Resized(HWND button, WPARAM wParam, LPARAM lParam)
{
    ShapeGroupBox(button);
    return DefWindowProcW(button, WM_SIZE, wParam, lParam);
}

LRESULT SetFont(HWND button, WPARAM font, LPARAM redraw)
{
    StateOf(button).font = reinterpret_cast<HFONT>(font);
    // The label strip is as high as the font, so a new font needs a new shape.
    ShapeGroupBox(button);
    if (redraw) InvalidateRect(button, nullptr, TRUE);
    return 0;
}

LRESULT SetText(HWND button, WPARAM wParam, LPARAM lParam)
{
    // The default procedure stores the text, so it has to run before the repaint that reads it
    // back.
    const LRESULT r = DefWindowProcW(button, WM_SETTEXT, wParam, lParam);
    InvalidateRect(button, nullptr, TRUE);
    return r;
}

std::u16string TextOf(HWND button)
{
    const int n = GetWindowTextLengthW(button);
    // One character more than the text, because GetWindowTextW also writes a terminating null; the
    // resize below drops it again.
    std::u16string text(static_cast<size_t>(n) + 1, u'\0');
    GetWindowTextW(button, text.data(), n + 1);
    text.resize(static_cast<size_t>(n));
    return text;
}

void DrawLabel(HDC dc, HWND button, RECT r, UINT format)
{
    const std::u16string text = TextOf(button);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(button) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

void PaintOwnerDrawn(HWND button, HDC dc, const RECT& client)
{
    const ButtonState& s = StateOf(button);
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_BUTTON;
    d.CtlID = static_cast<UINT>(GetDlgCtrlID(button));
    d.itemAction = ODA_DRAWENTIRE;
    d.itemState = (s.pushed ? ODS_SELECTED : 0u) | (s.focused ? ODS_FOCUS : 0u) |
                  (IsWindowEnabled(button) ? 0u : ODS_DISABLED);
    d.hwndItem = button;
    d.hDC = dc;
    d.rcItem = client;
    // The parent draws during this call, straight into the paint DC, which already has the
    // button's font selected.
    SendMessageW(GetParent(button), WM_DRAWITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
}

void Inset(RECT& r, int by)
{
    r.left += by, r.top += by, r.right -= by, r.bottom -= by;
}

void PaintPush(HWND button, HDC dc, RECT r)
{
    const ButtonState& s = StateOf(button);
    if (Kind(button) == BS_DEFPUSHBUTTON) {
        // The default button gets a one pixel black frame, and everything else is drawn one pixel
        // further in.
        FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        Inset(r, 1);
    }
    DrawFrameControl(dc, &r, DFC_BUTTON,
                     DFCS_BUTTONPUSH | (s.pushed ? DFCS_PUSHED : 0u) |
                         (IsWindowEnabled(button) ? 0u : DFCS_INACTIVE));
    RECT text = r;
    if (s.pushed) {
        // The label moves one pixel right and down with the pushed face.
        ++text.left, ++text.right, ++text.top, ++text.bottom;
    }
    DrawLabel(dc, button, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (s.focused) {
        Inset(r, 3);
        DrawFocusRect(dc, &r);
    }
}

void PaintCheck(HWND button, HDC dc, const RECT& client)
{
    const ButtonState& s = StateOf(button);
    const LONG kind = Kind(button);
    constexpr int kBox = 13;
    // Centres the box in the height: for a client area 20 high, (20 - 13) / 2 puts it from 3 to
    // 16.
    const int top = client.top + (client.bottom - client.top - kBox) / 2;
    RECT box{client.left, top, client.left + kBox, top + kBox};
    UINT state = IsRadio(kind) ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
    // Replaces the check box state instead of adding to it, since DFCS_BUTTON3STATE is a control
    // type of its own.
    if (s.check == BST_INDETERMINATE) state = DFCS_BUTTON3STATE | DFCS_CHECKED;
    else if (s.check == BST_CHECKED) state |= DFCS_CHECKED;
    if (s.pushed) state |= DFCS_PUSHED;
    if (!IsWindowEnabled(button)) state |= DFCS_INACTIVE;
    DrawFrameControl(dc, &box, DFC_BUTTON, state);
    RECT text{box.right + 4, client.top, client.right, client.bottom};
    DrawLabel(dc, button, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (s.focused) {
        RECT measured = text;
        const std::u16string label = TextOf(button);
        // DT_CALCRECT only measures, and the focus frame is then centred by hand to match
        // DT_VCENTER: a text 16 high in a height of 20 gets a frame from 1 to 19.
        DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &measured,
                  DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
        const int h = measured.bottom - measured.top;
        RECT focus{text.left - 1, text.top + (text.bottom - text.top - h) / 2 - 1,
                   measured.right + 1, text.top + (text.bottom - text.top + h) / 2 + 1};
        DrawFocusRect(dc, &focus);
    }
}

void PaintGroup(HWND button, HDC dc, const RECT& client, HBRUSH background)
{
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    RECT frame = client;
    // Lowers the top line to the middle of the label, so with a text height of 16 it runs at 8.
    frame.top += metrics.tmHeight / 2;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    const std::u16string text = TextOf(button);
    if (text.empty()) return;
    RECT label{client.left + 8, client.top, client.right - 8, client.top + metrics.tmHeight};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &label, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
    label.left -= 2;
    label.right += 2;
    // Wipes the etched line behind the label, with two pixels to spare on each side, before the
    // text goes over it.
    FillRect(dc, &label, background);
    label.left += 2;
    DrawLabel(dc, button, label, DT_LEFT | DT_SINGLELINE);
}

LRESULT Paint(HWND button)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(button, &ps);
    if (!dc) return 0;
    RECT client;
    GetClientRect(button, &client);
    const LONG kind = Kind(button);
    // The parent may set colours in the DC and returns the brush for the background; a null answer
    // falls back to the system face colour.
    HBRUSH background = reinterpret_cast<HBRUSH>(SendMessageW(
        GetParent(button), IsPush(kind) ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC,
        reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(button)));
    if (!background) background = GetSysColorBrush(COLOR_3DFACE);
    HFONT font = StateOf(button).font;
    HGDIOBJ oldFont = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
    if (kind == BS_OWNERDRAW) {
        PaintOwnerDrawn(button, dc, client);
    } else if (kind == BS_GROUPBOX) {
        FillRect(dc, &client, background);
        PaintGroup(button, dc, client, background);
    } else {
        FillRect(dc, &client, background);
        if (IsPush(kind)) PaintPush(button, dc, client);
        else if (IsCheckKind(kind)) PaintCheck(button, dc, client);
    }
    // The DC gets its old font back before EndPaint, so the button's font is not left selected in
    // it.
    SelectObject(dc, oldFont);
    EndPaint(button, &ps);
    return 0;
}

LRESULT Forget(HWND button, WPARAM wParam, LPARAM lParam)
{
    // WM_NCDESTROY is the last message a window gets, and window handles can be reused, so state
    // left behind could pass to a later button.
    g_buttons.Forget(button);
    return DefWindowProcW(button, WM_NCDESTROY, wParam, lParam);
}

LRESULT CALLBACK ButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_GETDLGCODE: return DlgCode(button);
    case BM_GETCHECK: return StateOf(button).check;
    case BM_SETCHECK: return SetCheck(button, wParam);
    case BM_GETSTATE: return GetState(button);
    case BM_SETSTATE: SetPushed(button, wParam != 0); return 0;
    case BM_SETSTYLE: return SetStyle(button, wParam, lParam);
    case BM_CLICK: return ButtonClick(button);
    // With CS_DBLCLKS the second of two quick presses arrives as a double click; handled as a
    // press, it makes a click of its own.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return MouseDown(button);
    case WM_LBUTTONUP: return MouseUp(button, lParam);
    case WM_KEYDOWN: return KeyDown(button, wParam, lParam);
    case WM_KEYUP: return KeyUp(button, wParam, lParam);
    case WM_SETFOCUS: return FocusChanged(button, true);
    case WM_KILLFOCUS: return FocusChanged(button, false);
    case WM_SETFONT: return SetFont(button, wParam, lParam);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(StateOf(button).font);
    case WM_SETTEXT: return SetText(button, wParam, lParam);
    case WM_ENABLE: InvalidateRect(button, nullptr, TRUE); return 0;
    case WM_SIZE: return Resized(button, wParam, lParam);
    case WM_NCHITTEST: return HitTest(button, wParam, lParam);
    // Reports the background as erased, because Paint fills it itself, or leaves it to the parent
    // for an owner-drawn button; erasing first would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return Paint(button);
    case WM_NCDESTROY: return Forget(button, wParam, lParam);
    default: return DefWindowProcW(button, message, wParam, lParam);
    }
}

void RegisterButtonClass()
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // CS_HREDRAW and CS_VREDRAW repaint the whole button on a size change, which centred labels
    // and frames need.
    wc.style = CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ButtonProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = WC_BUTTONW;
    qvplatform::RegisterSystemClass(wc, 0);
}

// The variable exists for its initializer, which adds the provider before any code asks for the
// value; nothing here reads it.
[[maybe_unused]] const bool g_registered = qvplatform::AddSystemClassProvider(&RegisterButtonClass);

} // namespace
